#pragma once
// Two of the page's ports programmed as a bonded master/slave pair, as the pairing page does:
// the slave first, then the master while the slave is read back. Each side ends with a "done"
// event of job "pair" on its own port.

#include "engine/pairing.h"
#include "station/settings_keys.h"

#include <string>
#include <vector>

class WebPort;

class WebPair {
public:
    // Both ports must have read their modems and be idle; otherwise each says why at once.
    WebPair(WebPort& master, WebPort& slave);
    ~WebPair();
    WebPair(const WebPair&) = delete;
    WebPair& operator=(const WebPair&) = delete;

    // From either port, whenever its session moved: ends the pair once the job is over.
    void check();
    void stop();
    void portGone(WebPort* port);
    bool finished() const { return finished_; }

private:
    struct Relay : SessionObserver {
        Relay(WebPair& owner, PairSide pairSide) : pair(owner), side(pairSide) {}
        void written(WalkId walk) override;
        void settingSent(Field field) override;
        void checkAsked() override { pair.job_.checkAsked(side); }
        void checked(bool listed) override { pair.job_.checked(side, listed); }
        void linkSeen() override { pair.job_.linkSeen(); }
        void failed(const SessionFailure& failure) override;
        WebPair& pair;
        PairSide side;
    };

    WebPort& port(PairSide side) { return side == PairSide::Master ? *master_ : *slave_; }
    void finish();
    void report(PairSide side);

    WebPort* master_;
    WebPort* slave_;
    PairingJob job_;
    Relay relays_[2];
    ModemSettings wanted_[2];
    std::vector<Key> changes_[2];
    bool finished_ = false;
};
