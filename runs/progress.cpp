#include "runs/progress.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace foot {

namespace {

// A run shorter than this shows nothing; the line is redrawn at most this often.
constexpr std::chrono::milliseconds quiet_start{1000};
constexpr std::chrono::milliseconds redraw_every{200};

bool is_terminal(std::FILE* f)
{
#ifdef _WIN32
    return _isatty(_fileno(f)) != 0;
#else
    return isatty(fileno(f)) != 0;
#endif
}

}  // namespace

Progress::Progress(std::FILE* err)
    : err_(err), terminal_(err != nullptr && is_terminal(err)), start_(std::chrono::steady_clock::now()),
      last_(start_)
{
}

void Progress::update(long long points)
{
    if (!terminal_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start_ < quiet_start || now - last_ < redraw_every)
        return;
    last_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(err_, "\rclothoid-foot: %lld points, %.0f points a second ", points,
                 static_cast<double>(points) / seconds);
    std::fflush(err_);
    drawn_ = true;
}

void Progress::clear()
{
    if (!drawn_)
        return;
    // Carriage return, erase to the end of the line.
    std::fputs("\r\x1b[K", err_);
    std::fflush(err_);
    drawn_ = false;
}

}  // namespace foot
