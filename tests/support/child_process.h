#pragma once
// Another program as a child of a test: started with its arguments, its standard input from a
// descriptor and its output and errors in files; waited for with a time limit, signalled, and
// its end read as a shell reports it. One still running when the object goes is killed.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

class ChildProcess {
public:
    enum class Files { replace, append };

    // Starts args[0], a path or a name looked up on PATH, its standard input from `input` (-1:
    // /dev/null) and its output and errors into the files `output` and `errors` (empty:
    // /dev/null), emptied first or added to. started() says whether it could be started.
    explicit ChildProcess(std::vector<std::string> args, int input = -1, std::string output = {},
                          std::string errors = {}, Files files = Files::replace);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    // Its process id, also once it has ended.
    pid_t pid() const { return pid_; }
    bool running();
    // Sends `number` if it still runs.
    void signal(int number);
    // Its exit status as a shell reports it (128 + n when signal n ended it) once it has ended,
    // or -1 when it still runs after `limit` or never started.
    int wait(std::chrono::milliseconds limit);
    // The signal that ended it; 0 when it exited by itself or has not ended.
    int endingSignal() const { return signal_; }
    // Ends it at once (SIGKILL) and reaps it, so its number names no process any more.
    void kill();

    std::string output() const;
    std::string errors() const;

private:
    void ended(int waitStatus);

    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
    int signal_ = 0;
    std::string output_;
    std::string errors_;
};
