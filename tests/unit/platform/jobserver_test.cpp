/*
 * Checks the token pool that limits parallel jobs, from the parsing of MAKEFLAGS to taking and
 * returning tokens. A pool is either created as a server or joined as a client from the parsed
 * words, through a descriptor pair or a named FIFO. Tokens are bytes in a pipe, so the tests read
 * the pipe afterwards to see that what was taken came back. The last two tests cover the
 * process-wide active pool and the wait that ends on a free token or an ended child.
 */
#include "platform/jobserver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/scratch_directory.h"

namespace kivo {
namespace {

// Bytes that can be read from a descriptor now, without blocking.
std::string available(int fd) {
    // Without O_NONBLOCK the read after the last byte would wait for ever while a write end is
    // open. The flag belongs to the open file description, which other descriptors may share, so
    // the old flags are put back.
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    std::string bytes;
    char c;
    while (read(fd, &c, 1) == 1) bytes += c;
    fcntl(fd, F_SETFL, flags);
    return bytes;
}

// The last pool word decides even when it is malformed: "3,4" followed by "bad" gives no pool
// rather than falling back to 3,4. The older --jobserver-fds spelling takes a descriptor pair but
// no fifo: path.
TEST(JobserverAuth, FindsTheLastPoolWord) {
    struct Case {
        const char* makeflags;
        JobserverAuth::Form form;
        int read_fd, write_fd;
        const char* fifo;
    } cases[] = {
        {" -j4 --jobserver-auth=3,4", JobserverAuth::Form::descriptors, 3, 4, ""},
        {"k --jobserver-fds=5,6 -j", JobserverAuth::Form::descriptors, 5, 6, ""},
        {"-j8 --jobserver-auth=fifo:/tmp/GMfifo12", JobserverAuth::Form::fifo, -1, -1, "/tmp/GMfifo12"},
        {"--jobserver-auth=3,4 --jobserver-auth=7,8", JobserverAuth::Form::descriptors, 7, 8, ""},
        {"--jobserver-auth=3,4 --jobserver-auth=bad", JobserverAuth::Form::none, -1, -1, ""},
        {"--jobserver-auth=3", JobserverAuth::Form::none, -1, -1, ""},
        {"--jobserver-auth=-1,4", JobserverAuth::Form::none, -1, -1, ""},
        {"--jobserver-fds=fifo:/x", JobserverAuth::Form::none, -1, -1, ""},
        {"--jobserver-auth=fifo:", JobserverAuth::Form::none, -1, -1, ""},
        {"-k -j4", JobserverAuth::Form::none, -1, -1, ""},
        {"", JobserverAuth::Form::none, -1, -1, ""},
    };
    for (const auto& c : cases) {
        JobserverAuth auth = parse_jobserver_auth(c.makeflags);
        EXPECT_EQ(auth.form, c.form) << c.makeflags;
        // The descriptor numbers are compared for this form only; the -1 entries in the other rows
        // are fillers.
        if (auth.form == JobserverAuth::Form::descriptors) {
            EXPECT_EQ(auth.read_fd, c.read_fd) << c.makeflags;
            EXPECT_EQ(auth.write_fd, c.write_fd) << c.makeflags;
        }
        EXPECT_EQ(auth.fifo_path, c.fifo) << c.makeflags;
    }
    // The job count comes from -jN in the same string; a bare -j has no number and leaves it
    // unset.
    EXPECT_EQ(parse_jobserver_auth(" -j4 --jobserver-auth=3,4").jobs, 4u);
    EXPECT_FALSE(parse_jobserver_auth("-j --jobserver-auth=3,4").jobs);
}

TEST(Jobserver, ServerHoldsOneTokenLessThanItsJobs) {
    // Three jobs put two tokens in the pool, so two takes succeed and the third fails.
    auto pool = Jobserver::create(3);
    ASSERT_TRUE(pool);
    EXPECT_TRUE(pool->is_server());
    EXPECT_TRUE(pool->try_take());
    EXPECT_TRUE(pool->try_take());
    EXPECT_FALSE(pool->try_take());  // the third job runs on make's own token
    EXPECT_EQ(pool->held(), 2u);
    pool->give_back();
    EXPECT_EQ(pool->held(), 1u);
    EXPECT_TRUE(pool->try_take());
    EXPECT_FALSE(pool->try_take());
    EXPECT_EQ(pool->auth_argument(), std::to_string(pool->read_fd()) + "," + std::to_string(pool->write_fd()));
    // Not handed on to children unless asked.
    EXPECT_TRUE(fcntl(pool->read_fd(), F_GETFD) & FD_CLOEXEC);
    // Inheritance is switched by the close-on-exec flag: set on the read end before the call,
    // cleared on the write end after it.
    pool->set_inherited(true);
    EXPECT_FALSE(fcntl(pool->write_fd(), F_GETFD) & FD_CLOEXEC);
}

TEST(Jobserver, ClientGivesBackTheBytesItTookAlsoWhenDestroyed) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "ab", 2), 2);  // any byte is a token
    // A client must return the very bytes it read, as they need not be the same character; "a" and
    // "b" make a swapped or invented byte visible.
    JobserverAuth auth =
        parse_jobserver_auth("-j3 --jobserver-auth=" + std::to_string(fds[0]) + "," + std::to_string(fds[1]));
    Jobserver::JoinError error;
    {
        auto pool = Jobserver::join(auth, error);
        ASSERT_TRUE(pool);
        EXPECT_EQ(error, Jobserver::JoinError::none);
        EXPECT_FALSE(pool->is_server());
        EXPECT_TRUE(pool->try_take());
        EXPECT_TRUE(pool->try_take());
        EXPECT_FALSE(pool->try_take());  // non-blocking: the pool is empty
        // One token goes back and is taken again, so the pool is destroyed holding two, and its
        // destructor has to write both.
        pool->give_back();
        EXPECT_EQ(pool->held(), 1u);
        EXPECT_TRUE(pool->try_take());
    }
    std::string back = available(fds[0]);
    // Giving one back and taking it again may change the order in the pipe, so only the set of
    // bytes is compared.
    std::sort(back.begin(), back.end());
    EXPECT_EQ(back, "ab");
    close(fds[0]);
    close(fds[1]);
}

TEST(Jobserver, DescriptorsNotPassedOrNoPipeAreReported) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    close(fds[1]);
    Jobserver::JoinError error;
    JobserverAuth auth;
    auth.form = JobserverAuth::Form::descriptors;
    // These numbers were valid a moment ago but are closed now, as when a parent names descriptors
    // it did not hand on.
    auth.read_fd = fds[0];
    auth.write_fd = fds[1];
    EXPECT_FALSE(Jobserver::join(auth, error));
    EXPECT_EQ(error, Jobserver::JoinError::not_passed);

    int file = open("/dev/null", O_RDWR);
    // An open descriptor is not enough: /dev/null is no pipe and counts as not passed too.
    auth.read_fd = auth.write_fd = file;
    EXPECT_FALSE(Jobserver::join(auth, error));
    EXPECT_EQ(error, Jobserver::JoinError::not_passed);
    close(file);

    // A path that opens but is no FIFO gives a different error, since nothing had to be inherited
    // for this form.
    auth.form = JobserverAuth::Form::fifo;
    auth.fifo_path = "/dev/null";
    EXPECT_FALSE(Jobserver::join(auth, error));
    EXPECT_EQ(error, Jobserver::JoinError::unusable);
}

TEST(Jobserver, JoinsANamedFifo) {
    testing::ScratchDirectory scratch("jobserver");
    std::string path = scratch.path("pool");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening read-write does not wait for a peer on Linux. It also keeps the FIFO open after the
    // pool closes its end; with no descriptor left, the returned byte would be discarded.
    int keeper = open(path.c_str(), O_RDWR);
    ASSERT_EQ(write(keeper, "+", 1), 1);
    Jobserver::JoinError error;
    {
        auto pool = Jobserver::join(parse_jobserver_auth("--jobserver-auth=fifo:" + path), error);
        ASSERT_TRUE(pool);
        EXPECT_TRUE(pool->try_take());
        EXPECT_FALSE(pool->try_take());
    }
    EXPECT_EQ(available(keeper), "+");
    close(keeper);
}

TEST(Jobserver, ActivePoolIsGivenBackOnTheWayOut) {
    auto pool = Jobserver::create(2);
    set_active_jobserver(pool.get());
    ASSERT_TRUE(pool->try_take());
    give_back_job_tokens();
    EXPECT_EQ(pool->held(), 0u);
    EXPECT_TRUE(pool->try_take());
    // Destroying the pool also clears the active pointer, which would otherwise dangle.
    pool.reset();
    EXPECT_EQ(active_jobserver(), nullptr);
}

TEST(Jobserver, WaitReturnsForATokenOrAChildThatEnded) {
    watch_children();
    auto pool = Jobserver::create(2);
    JobWait first;
    do first = wait_for_token_or_child(pool.get());  // children of earlier tests may still be noted
    while (first == JobWait::child_ended);
    // The wait only reports the token and does not take it: the try_take below still succeeds. It
    // empties the pool, so the next wait can end only through the child.
    EXPECT_EQ(first, JobWait::token);
    ASSERT_TRUE(pool->try_take());
    pid_t child = fork();
    if (child == 0) _exit(0);
    // The child may have ended before the wait starts: it is seen all the same.
    EXPECT_EQ(wait_for_token_or_child(pool.get()), JobWait::child_ended);
    int status;
    // The wait leaves the child unreaped, so its status can still be collected here.
    EXPECT_EQ(waitpid(child, &status, 0), child);
    pool->give_back();
}

}  // namespace
}  // namespace kivo
