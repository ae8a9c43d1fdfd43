// The only place that ends the process.
//
// SIGINT, SIGTERM and SIGHUP (on Windows Ctrl-C and Ctrl-Break) go to a
// thread of their own: it asks the run to stop and removes the run's
// temporary files at once; once the run has returned, main ends the process
// by that signal. A run that doesn't return within stop_bound (blocked
// reading a terminal or a pipe) is ended by the signal thread.
#include "driver/run.h"
#include "files/output.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// The C runtime's own parse of the command line, in UTF-16: the same words as
// argv, with every name the system can hold.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int glob,
                              int* startup_info);
#endif

namespace {

constexpr auto stop_bound = std::chrono::milliseconds(200);

// What main and the signal thread share. The thread may outlive main's
// locals: it reaches them through run only under the lock, and main takes
// them back before they go.
struct Watch {
    std::mutex mutex;
    std::condition_variable returned_cv;
    const foot::RunContext* run = nullptr;
    bool returned = false;
    int signal = 0;  // the one that came, or 0
};

#ifndef _WIN32

// As the signal would have ended the process: by it, with its default action.
[[noreturn]] void end_by(int signal)
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    _exit(128 + signal);
}

sigset_t stop_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// The signal that came, once one has.
int wait_for_signal()
{
    const sigset_t set = stop_signals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    return signal;
}

#else

// Ctrl-C and Ctrl-Break end a process with this status.
[[noreturn]] void end_by(int)
{
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

// A named event reaches the signal thread from the console handler, which
// gets no context of its own.
std::wstring stop_event_name()
{
    return L"Local\\clothoid-foot-stop-" + std::to_wstring(GetCurrentProcessId());
}

BOOL WINAPI on_console_event(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    HANDLE stop = OpenEventW(EVENT_MODIFY_STATE, FALSE, stop_event_name().c_str());
    if (stop == nullptr)
        return FALSE;
    SetEvent(stop);
    CloseHandle(stop);
    return TRUE;  // the signal thread ends the process
}

#endif

void on_signal(Watch& watch, int signal)
{
    std::unique_lock<std::mutex> lock(watch.mutex);
    if (watch.returned)
        end_by(signal);  // main is on its way out
    watch.signal = signal;
    if (watch.run->stop != nullptr)
        watch.run->stop->request();
    if (watch.run->temps != nullptr)
        watch.run->temps->remove_all();
    if (!watch.returned_cv.wait_for(lock, stop_bound, [&] { return watch.returned; }))
        end_by(signal);
    // main ends the process now that the run has returned.
}

// Starts the signal thread; false when there is none.
bool start_watching(const std::shared_ptr<Watch>& watch)
{
    try {
#ifndef _WIN32
        std::thread([watch] { on_signal(*watch, wait_for_signal()); }).detach();
#else
        HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, stop_event_name().c_str());
        if (stop == nullptr)
            return false;
        std::thread([watch, stop] {
            WaitForSingleObject(stop, INFINITE);
            on_signal(*watch, SIGINT);
        }).detach();
        SetConsoleCtrlHandler(on_console_event, TRUE);
#endif
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // The two-argument run without options writes temp.txt in place and
    // leaves no temporary file: it needs no watch for the stop signals, and
    // its start stays the cost of a process.
    const bool plain = argc < 2 || argv[1] == nullptr || argv[1][0] != '-';
#ifndef _WIN32
    // Before any other thread starts, so that every thread inherits it: the
    // stop signals reach the signal thread alone.
    const sigset_t stops = stop_signals();
    if (!plain)
        pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    // A reader that goes away (| head) makes a write fail, reported as such
    // with 255, instead of ending the process unheard.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    foot::CommandLine command{argc, argv};
#ifdef _WIN32
    // Our own CR LF: no translation of the standard streams.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    int wide_argc = 0;
    wchar_t** wide_argv = nullptr;
    wchar_t** wide_env = nullptr;
    int new_mode = 0;
    if (__wgetmainargs(&wide_argc, &wide_argv, &wide_env, 0, &new_mode) == 0 && wide_argc == argc)
        command.wide_argv = wide_argv;
#endif
    foot::StopRequest stop;
    foot::TempRegistry temps;
    const foot::RunContext context{&stop, &temps};
    const auto watch = std::make_shared<Watch>();
    watch->run = &context;
    if (!plain && !start_watching(watch)) {
#ifndef _WIN32
        pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
#endif
    }
    const int status = foot::run(command, foot::Streams{stdin, stdout, stderr}, context);
    int signal = 0;
    {
        const std::lock_guard<std::mutex> lock(watch->mutex);
        watch->returned = true;
        watch->run = nullptr;
        signal = watch->signal;
    }
    watch->returned_cv.notify_all();
    if (signal != 0)
        end_by(signal);
    return status;
}
