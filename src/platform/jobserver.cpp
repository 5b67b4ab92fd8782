/*
 * Shares job tokens with other makes through a pipe or FIFO and waits for either a token or the
 * end of a child. MAKEFLAGS is parsed into a JobserverAuth, from which join() builds a pool;
 * create() makes a new one. Bytes taken are kept in the pool and written back from the last one
 * taken. The pool set as active can also be emptied from a signal handler, so the order of updates
 * to the held count matters. SIGCHLD sets a flag for quick checks and writes to a pipe that poll()
 * can watch.
 */
#include "platform/jobserver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>

namespace kivo {
namespace {

constexpr std::string_view AUTH_WORD = "--jobserver-auth=";
constexpr std::string_view FDS_WORD = "--jobserver-fds=";

// The whole text must be a number that fits an int and is not negative: "12" passes, while "12x",
// "-1" and an empty text fail.
bool parse_number(std::string_view text, int& value) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

// "R,W" into two descriptors.
bool parse_descriptors(std::string_view text, JobserverAuth& auth) {
    size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    // On "3,x" the read descriptor is already set to 3 when the parse fails, so callers must go by
    // the form and not by the numbers.
    return parse_number(text.substr(0, comma), auth.read_fd) && parse_number(text.substr(comma + 1), auth.write_fd);
}

// "-j8" gives 8; a bare "-j", "-j0" and "-jx" give none.
std::optional<unsigned> jobs_word(std::string_view word) {
    if (!word.starts_with("-j") || word.size() == 2) return std::nullopt;
    int jobs = 0;
    if (!parse_number(word.substr(2), jobs) || jobs <= 0) return std::nullopt;
    return static_cast<unsigned>(jobs);
}

bool is_open(int fd) { return fd >= 0 && ::fcntl(fd, F_GETFD) >= 0; }

bool is_fifo(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

void set_close_on_exec(int fd, bool on) {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags < 0) return;
    ::fcntl(fd, F_SETFD, on ? (flags | FD_CLOEXEC) : (flags & ~FD_CLOEXEC));
}

void set_non_blocking(int fd) {
    // O_NONBLOCK belongs to the open pipe, not to the descriptor number, so it also holds for
    // other processes sharing that pipe end.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

bool write_byte(int fd, unsigned char byte) noexcept {
    for (;;) {
        ssize_t n = ::write(fd, &byte, 1);
        if (n == 1) return true;
        if (n < 0 && errno == EINTR) continue;
        // A full pipe that does not block is waited on until it has room, so the token is not
        // lost.
        if (n < 0 && errno == EAGAIN) {
            struct pollfd p {
                fd, POLLOUT, 0
            };
            ::poll(&p, 1, -1);
            continue;
        }
        return false;
    }
}

// The pool that the exit and signal paths give tokens back to.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<Jobserver*> active_pool{nullptr};

// The self-pipe that SIGCHLD writes to, and the flag it sets.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
int child_pipe[2] = {-1, -1};
volatile sig_atomic_t child_ended_note = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

extern "C" void note_child_ended(int) {
    // The handler may run between a failed call and the code that reads its errno, so the value is
    // put back.
    int saved = errno;
    child_ended_note = 1;
    unsigned char byte = 0;
    // The write may fail when the pipe is full; the bytes already there are enough to wake the
    // wait.
    [[maybe_unused]] ssize_t ignored = ::write(child_pipe[1], &byte, 1);
    errno = saved;
}

// Ends when a read finds nothing, which relies on the descriptor being non-blocking.
void drain(int fd) {
    unsigned char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

bool is_jobserver_word(std::string_view word) { return word.starts_with(AUTH_WORD) || word.starts_with(FDS_WORD); }

JobserverAuth parse_jobserver_auth(std::string_view makeflags) {
    JobserverAuth auth;
    size_t start = 0;
    while (start < makeflags.size()) {
        size_t end = makeflags.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = makeflags.size();
        std::string_view word = makeflags.substr(start, end - start);
        start = end + 1;
        if (auto jobs = jobs_word(word)) auth.jobs = jobs;
        if (!is_jobserver_word(word)) continue;
        std::string_view value = word.substr(word.find('=') + 1);
        // Starts empty for each pool word, so a malformed later word also wipes out an earlier
        // good one. The fields are copied singly below to keep the jobs count: "-j8
        // --jobserver-auth=3,4" yields jobs 8 and descriptors 3 and 4.
        JobserverAuth found;
        if (word.starts_with(AUTH_WORD) && value.starts_with("fifo:") && value.size() > 5) {
            found.form = JobserverAuth::Form::fifo;
            found.fifo_path = std::string(value.substr(5));
        } else if (parse_descriptors(value, found)) {
            found.form = JobserverAuth::Form::descriptors;
        }
        auth.form = found.form;
        auth.fifo_path = found.fifo_path;
        auth.read_fd = found.read_fd;
        auth.write_fd = found.write_fd;
    }
    return auth;
}

Jobserver::Jobserver(int read_fd, int write_fd, bool server, bool owns_fds)
    : read_fd_(read_fd), write_fd_(write_fd), server_(server), owns_fds_(owns_fds) {}

std::unique_ptr<Jobserver> Jobserver::create(unsigned jobs) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
    set_non_blocking(fds[0]);
    // The pool owns both ends before the first token is written, so a failed write closes them
    // through the destructor. For jobs = 4 the loop writes 3 bytes; for 1 it writes none.
    std::unique_ptr<Jobserver> pool(new Jobserver(fds[0], fds[1], true, true));
    for (unsigned i = 1; i < jobs; ++i)
        if (!write_byte(fds[1], '+')) return nullptr;
    return pool;
}

std::unique_ptr<Jobserver> Jobserver::join(const JobserverAuth& auth, JoinError& error) {
    error = JoinError::none;
    if (auth.form == JobserverAuth::Form::descriptors) {
        if (!is_open(auth.read_fd) || !is_open(auth.write_fd) || !is_fifo(auth.read_fd)) {
            error = JoinError::not_passed;
            return nullptr;
        }
        // Passed on only to the children that run a make.
        set_close_on_exec(auth.read_fd, true);
        set_close_on_exec(auth.write_fd, true);
        set_non_blocking(auth.read_fd);
        // The descriptors came from the parent and are not owned: the destructor leaves them open.
        return std::unique_ptr<Jobserver>(new Jobserver(auth.read_fd, auth.write_fd, false, false));
    }
    if (auth.form == JobserverAuth::Form::fifo) {
        // One descriptor for reading and writing: the name is opened once.
        int fd = ::open(auth.fifo_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 || !is_fifo(fd)) {
            if (fd >= 0) ::close(fd);
            error = JoinError::unusable;
            return nullptr;
        }
        return std::unique_ptr<Jobserver>(new Jobserver(fd, fd, false, true));
    }
    error = JoinError::unusable;
    return nullptr;
}

Jobserver::~Jobserver() {
    // Tokens go back while the write end is still open.
    give_back_all();
    if (active_pool.load() == this) active_pool.store(nullptr);
    if (!owns_fds_) return;
    ::close(read_fd_);
    // A joined FIFO uses one descriptor for both directions, which must be closed once.
    if (write_fd_ != read_fd_) ::close(write_fd_);
}

bool Jobserver::try_take() {
    if (held_ >= MAX_HELD) return false;
    unsigned char byte = 0;
    for (;;) {
        ssize_t n = ::read(read_fd_, &byte, 1);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        // An empty pool ends here with EAGAIN, since the read end does not block.
        return false;
    }
    // The byte is stored before the count rises, so a signal handler giving tokens back never
    // finds a counted entry without its byte.
    held_bytes_[held_] = byte;
    held_ = held_ + 1;
    return true;
}

void Jobserver::give_back() {
    if (held_ == 0) return;
    size_t index = held_ - 1;
    // Lowered before the write: a handler that interrupts in between cannot write the same token a
    // second time.
    held_ = index;
    write_byte(write_fd_, held_bytes_[index]);
}

void Jobserver::give_back_all() noexcept {
    while (held_ > 0) {
        size_t index = held_ - 1;
        held_ = index;
        write_byte(write_fd_, held_bytes_[index]);
    }
}

std::size_t Jobserver::held() const { return held_; }

std::string Jobserver::auth_argument() const { return std::to_string(read_fd_) + "," + std::to_string(write_fd_); }

void Jobserver::set_inherited(bool inherited) {
    set_close_on_exec(read_fd_, !inherited);
    set_close_on_exec(write_fd_, !inherited);
}

// Stores the pointer without taking ownership; a pool clears it in its destructor if it is still
// the active one.
void set_active_jobserver(Jobserver* pool) { active_pool.store(pool); }

Jobserver* active_jobserver() { return active_pool.load(); }

void give_back_job_tokens() noexcept {
    if (Jobserver* pool = active_pool.load()) pool->give_back_all();
}

void watch_children() {
    if (child_pipe[0] >= 0) return;
    if (::pipe2(child_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Marks children as not watched, which makes take_child_ended_note() answer true each
        // time.
        child_pipe[0] = child_pipe[1] = -1;
        return;
    }
    struct sigaction sa {};
    sa.sa_handler = note_child_ended;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    ::sigaction(SIGCHLD, &sa, nullptr);
}

bool take_child_ended_note() {
    if (child_pipe[0] < 0) return true;  // not watched: one may have ended
    if (!child_ended_note) return false;
    // Cleared before the caller collects, so a child that ends during that work sets it again.
    child_ended_note = 0;
    return true;
}

JobWait wait_for_token_or_child(const Jobserver* pool) {
    struct pollfd fds[2];
    nfds_t count = 0;
    int child_index = -1, pool_index = -1;
    if (child_pipe[0] >= 0) {
        // The child pipe takes entry 0 whenever it is watched; the second poll below relies on
        // that by passing one entry.
        child_index = static_cast<int>(count);
        fds[count++] = {child_pipe[0], POLLIN, 0};
    }
    if (pool) {
        pool_index = static_cast<int>(count);
        fds[count++] = {pool->read_fd(), POLLIN, 0};
    }
    // With nothing to wait on, poll() would sleep until a signal; the caller is sent to look for
    // ended children instead.
    if (count == 0) return JobWait::child_ended;
    if (::poll(fds, count, -1) < 0) {
        // SIGCHLD itself cuts the wait short; its byte tells it from an interrupt.
        if (child_index < 0 || ::poll(fds, 1, 0) <= 0) return JobWait::interrupted;
    }
    if (child_index >= 0 && (fds[child_index].revents & POLLIN)) {
        // Empties the pipe so the next wait can sleep. Several ends may collapse into this one
        // answer, so the caller must collect every ended child.
        drain(child_pipe[0]);
        return JobWait::child_ended;
    }
    // Only a hint: another make may read the byte first, and try_take() then returns false.
    if (pool_index >= 0 && fds[pool_index].revents) return JobWait::token;
    return JobWait::child_ended;
}

}  // namespace kivo
