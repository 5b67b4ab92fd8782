#pragma once
// The pool of job tokens that a tree of makes shares, in the pipe protocol
// GNU make publishes: a pipe (or a named FIFO) holds one byte for every job
// beyond the one each make may always run. A make reads a byte before it
// starts a further job and writes the same byte back when that job ends.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// Where MAKEFLAGS says the pool is.
struct JobserverAuth {
    enum class Form { none, fifo, descriptors };
    Form form = Form::none;
    std::string fifo_path;  // Form::fifo
    int read_fd = -1;       // Form::descriptors
    int write_fd = -1;
    std::optional<unsigned> jobs;  // a -jN word next to it
};

// The last `--jobserver-auth=` (or older `--jobserver-fds=`) word of a
// MAKEFLAGS value: `fifo:PATH` or `R,W`. A malformed value counts as none.
JobserverAuth parse_jobserver_auth(std::string_view makeflags);

// Whether a word of a flags value names a pool (and is no option letter).
bool is_jobserver_word(std::string_view word);

class Jobserver {
public:
    // A new pool, a pipe holding jobs - 1 tokens. None when no pipe can be made.
    static std::unique_ptr<Jobserver> create(unsigned jobs);

    enum class JoinError { none, not_passed, unusable };
    // Joins the pool named in MAKEFLAGS. `not_passed`: the descriptors are
    // not open here (the parent did not hand them on); `unusable`: the FIFO
    // cannot be opened or is no FIFO.
    static std::unique_ptr<Jobserver> join(const JobserverAuth& auth, JoinError& error);

    ~Jobserver();  // gives back every token still held
    Jobserver(const Jobserver&) = delete;
    Jobserver& operator=(const Jobserver&) = delete;

    // Takes a token when one is there; never blocks.
    bool try_take();
    // Writes back the byte of one token held.
    void give_back();
    // Writes back every token held. Safe inside a signal handler.
    void give_back_all() noexcept;
    std::size_t held() const;

    int read_fd() const { return read_fd_; }
    int write_fd() const { return write_fd_; }
    bool is_server() const { return server_; }
    // The value children find after `--jobserver-auth=`: "R,W".
    std::string auth_argument() const;
    // Whether children inherit the two descriptors (a make line's child
    // gets them, other children do not).
    void set_inherited(bool inherited);

private:
    Jobserver(int read_fd, int write_fd, bool server, bool owns_fds);

    int read_fd_ = -1;
    int write_fd_ = -1;
    bool server_ = false;
    bool owns_fds_ = false;
    // The bytes taken, written back one for one.
    static constexpr std::size_t MAX_HELD = 4096;
    unsigned char held_bytes_[MAX_HELD];
    volatile std::size_t held_ = 0;
};

// The pool of this process, given back on every way out (normal, fatal,
// interrupt). None when make runs without one.
void set_active_jobserver(Jobserver* pool);
Jobserver* active_jobserver();
// Gives back every token of the active pool; safe inside a signal handler.
void give_back_job_tokens() noexcept;

// Watches for children ending: after watch_children(), a child's end
// (SIGCHLD) makes the wait below return, even when it happened just before.
void watch_children();

// Whether a child may have ended since the last call: a flag, no system
// call, for looking in between other work. Always true before watch_children().
bool take_child_ended_note();

enum class JobWait { token, child_ended, interrupted };
// Waits until a token can be read from `pool` (when given) or a child has
// ended; `interrupted` when a signal cut the wait short. Children ending
// are noticed only after watch_children().
JobWait wait_for_token_or_child(const Jobserver* pool);

}  // namespace kivo
