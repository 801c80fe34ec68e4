// Rescue: a modem at unknown line settings, perhaps with echo and result codes off.

#include "engine/codes.h"
#include "protocol/text.h"
#include "station/jobs.h"

#include <algorithm>

PortResult findJob(const std::string& port, const JobContext& ctx) {
    PortResult result;
    Job job(port, ctx, result);
    const auto tries = everyFraming(ctx.options);
    if (!job.openForProbe()) {
        return result;
    }
    ModemSession& session = job.live().session();
    ProbePlan plan = probePlan(ctx.options, tries);
    plan.attentionFirst = true;
    if (!job.probe(plan, "")) {
        return result;
    }
    const auto found = session.found();
    result.address = session.link().read().address;
    // Found is what counts here: a modem that sends no listing is still reported as found.
    const bool listed = job.readBack();
    result.exit = exitcode::kDone;
    result.error.clear();
    const ModemSettings read = session.link().read();
    const bool echo = found->reply == ProbeReply::Echo;
    const bool codes = listed ? !isQuiet(read) : found->reply == ProbeReply::Ok;
    result.foundAt = FoundAt{found->line, echo, codes};
    if (listed) {
        ModemSettings withAddress = read;
        withAddress.address = result.address;
        result.settings = withAddress;
    }
    if (ctx.options.fix && listed && (!echo || !codes)) {
        Target target;
        setValue(target, Key::Echo, "on");
        setValue(target, Key::ResultCodes, "on");
        if (!job.save(wantedFrom(read, target), walks::kSave, target.keys)) {
            result.error = port + ": the modem did not take the fix; try again or power-cycle it";
        }
    }
    return result;
}
