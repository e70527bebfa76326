/*
 * Checks how the exception filter names faults and formats their text, how it installs and removes
 * its signal actions, and what a real crash does. The install test puts its own SIGBUS action in
 * place first, so it can check that the filter records that action as the previous one, marks its
 * own action SA_ONSTACK, and puts the old action back on removal. The crash tests fork a child so
 * that a real null write can kill it without ending the test runner. The parent then checks how
 * the child ended and what error.log in the temporary data folder holds.
 */
#include "foundation/ExceptionFilter.h"
#include "TempDataFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Pairs with no name of their own, such as FPE_FLTUND, FPE_FLTRES and SIGABRT, fall back to
// "Unknown exception type". SIGBUS with BUS_ADRALN is named like SIGSEGV, as an access violation.
TEST(ExceptionFilter, NamesOfTheFaults) {
    const struct {
        int signal;
        int code;
        const char* name;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, "EXCEPTION_ACCESS_VIOLATION"},
        {SIGBUS, BUS_ADRALN, "EXCEPTION_ACCESS_VIOLATION"},
        {SIGFPE, FPE_INTDIV, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_INTOVF, "EXCEPTION_INT_OVERFLOW"},
        {SIGFPE, FPE_FLTDIV, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_FLTINV, "EXCEPTION_FLT_INVALID_OPERATION"},
        {SIGFPE, FPE_FLTOVF, "EXCEPTION_FLT_OVERFLOW"},
        {SIGFPE, FPE_FLTUND, "Unknown exception type"},
        {SIGFPE, FPE_FLTRES, "Unknown exception type"},
        {SIGILL, ILL_PRVOPC, "EXCEPTION_PRIV_INSTRUCTION"},
        {SIGILL, ILL_ILLOPC, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {SIGTRAP, TRAP_BRKPT, "EXCEPTION_BREAKPOINT"},
        {SIGABRT, 0, "Unknown exception type"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(exceptionName(c.signal, c.code), c.name) << c.signal << "/" << c.code;

    // The address is printed in decimal, so 4198400 appears exactly as passed.
    EXPECT_EQ(
        exceptionText(SIGFPE, FPE_INTDIV, 4198400),
        "An unhandled error (EXCEPTION_INT_DIVIDE_BY_ZERO) \noccurred at: 4198400. NOT ok to continue.");
    // Addresses are written in full width, never cut to 32 bits.
    EXPECT_NE(exceptionText(SIGSEGV, SEGV_MAPERR, 0x7fffffffe000u).find("occurred at: 140737488347136."),
              std::string::npos);
}

void otherHandler(int) {}

// SIGBUS's original action is saved at the start and restored at the end, so later tests in this
// process see it unchanged.
TEST(ExceptionFilter, InstallKeepsThePreviousAndRemoveRestoresIt) {
    struct sigaction mine {
    }, current{}, saved{};
    mine.sa_handler = otherHandler;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(::sigaction(SIGBUS, &mine, &saved), 0);

    // Nothing is recorded before the first installation, so the lookup gives nullptr.
    EXPECT_EQ(PreviousExceptionFilter(SIGBUS), nullptr);
    EXPECT_TRUE(InstallExceptionFilter());
    ASSERT_NE(PreviousExceptionFilter(SIGBUS), nullptr);
    EXPECT_EQ(PreviousExceptionFilter(SIGBUS)->sa_handler, otherHandler);
    ::sigaction(SIGBUS, nullptr, &current);
    EXPECT_TRUE(current.sa_flags & SA_ONSTACK);
    EXPECT_NE(current.sa_handler, otherHandler);

    // A second installation keeps the first previous action.
    EXPECT_TRUE(InstallExceptionFilter());
    // A repeated install must not record the filter's own handler as the previous one; forwarding
    // still reaches otherHandler.
    EXPECT_EQ(PreviousExceptionFilter(SIGBUS)->sa_handler, otherHandler);

    RemoveExceptionFilter();
    // Removal clears the record as well as restoring the action.
    EXPECT_EQ(PreviousExceptionFilter(SIGBUS), nullptr);
    ::sigaction(SIGBUS, nullptr, &current);
    EXPECT_EQ(current.sa_handler, otherHandler);
    RemoveExceptionFilter(); // harmless when not installed

    // And it can be installed again.
    EXPECT_TRUE(InstallExceptionFilter());
    EXPECT_EQ(PreviousExceptionFilter(SIGBUS)->sa_handler, otherHandler);
    RemoveExceptionFilter();
    ::sigaction(SIGBUS, &saved, nullptr);
}

// Dereferences a null pointer the compiler cannot see; the sanitizers must not catch it first.
__attribute__((noinline, no_sanitize("address", "undefined"))) void writeThroughNull() {
    volatile int* volatile p = nullptr; // a volatile store: it may not be optimised away
    *p = 1;
}

// Serves as the previous SIGSEGV handler: an exit status of 42 proves the filter passed the fault
// on to it.
void exitWith42(int) {
    ::_exit(42);
}

// Forks a child that installs the filter over `previous` and crashes; returns the wait status.
int crashInChild(const std::string& dataFolder, void (*previous)(int)) {
    // The child turns off core files, silences stderr, and points the data folders at the test
    // folder so that error.log is written there. It sets `previous` as the SIGSEGV action before
    // installing, so that the filter records it as the previous action.
    pid_t pid = ::fork();
    if (pid == 0) {
        struct rlimit noCore {};
        ::setrlimit(RLIMIT_CORE, &noCore);
        int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDERR_FILENO);
        DataFolders f;
        f.appPath = f.configPath = f.dataPath = dataFolder;
        setDataFolders(f);
        struct sigaction before {};
        before.sa_handler = previous;
        sigemptyset(&before.sa_mask);
        ::sigaction(SIGSEGV, &before, nullptr);
        InstallExceptionFilter();
        writeThroughNull();
        ::_exit(3); // not reached
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(ExceptionFilter, FaultInChildIsLoggedAndEndsTheProcess) {
    TempDataFolder folder;
    // With SIG_DFL as the previous action, the report is written and the default action then ends
    // the child, so the parent sees a signal death rather than an exit.
    int status = crashInChild(folder.path(), SIG_DFL);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    std::string log = folder.read("error.log");
    EXPECT_NE(log.find("Func: AppExceptionFilter\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Err: -2147220991 - An unhandled error (EXCEPTION_ACCESS_VIOLATION) \noccurred at: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nDatapath: " + folder.path() + "\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nDebug0: 11\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nDebug2: 0\n"), std::string::npos) << log; // the address written to
    // The report ends with a blank line.
    EXPECT_TRUE(log.ends_with("\n\n"));
}

TEST(ExceptionFilter, FaultReachesThePreviousHandlerAfterTheReport) {
    TempDataFolder folder;
    int status = crashInChild(folder.path(), exitWith42);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 42);
    EXPECT_NE(folder.read("error.log").find("EXCEPTION_ACCESS_VIOLATION"), std::string::npos);
}

} // namespace
