/*
 * Works out which file an output name stands for, writes to a temporary beside it and renames that
 * over the target. find_target decides first between replacing and writing in place; an Output
 * then goes through open, put, finish and commit in that order, and discard drops a temporary that
 * was not committed. The first failure stays in error_ and blocks commit. When a registry is
 * given, temporaries are made, renamed and removed under its lock, so remove_all on another thread
 * can't miss one. commit_together takes several outputs through the last steps.
 */
#include "files/output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace foot {

namespace {

void remove_temp(const TempName& name)
{
#ifdef _WIN32
    // The file was made through its wide name. When the caller gave no narrow one, narrow holds
    // just a suffix such as .tmp12-0 and names some other file.
    if (!name.wide.empty()) {
        _wunlink(name.wide.c_str());
        return;
    }
#endif
    std::remove(name.narrow.c_str());
}

// Both forms must match: on Windows, two targets given by wide name alone can share the same
// narrow suffix.
bool same_name(const TempName& a, const TempName& b) { return a.narrow == b.narrow && a.wide == b.wide; }

std::string with_reason(const char* verb, const char* name, int error)
{
    // A target given by its wide name alone has a null narrow one, and appending a null pointer to
    // a string is undefined.
    return std::string(verb) + " " + (name != nullptr ? name : "(null)") + ": " + std::strerror(error);
}

// Part of each temporary's name, so that two processes writing the same target try different
// names.
std::string process_id()
{
#ifdef _WIN32
    return std::to_string(GetCurrentProcessId());
#else
    return std::to_string(static_cast<unsigned long>(getpid()));
#endif
}

#ifdef _WIN32

// Turns a Windows error into an errno, so that both platforms build their messages through
// strerror. Codes not listed become EIO.
int errno_of(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_DIRECTORY:
        return EISDIR;
    default:
        return EIO;
    }
}

// Gives an empty string when there is no name or it can't be converted; callers take that as no
// file.
std::wstring wide_of(const FileName& name)
{
    if (name.wide != nullptr)
        return name.wide;
    if (name.narrow == nullptr)
        return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, name.narrow, -1, nullptr, 0);
    // The count includes the terminator: "abc" gives n = 4, and the resize below leaves 3. A
    // failed conversion starts with one character and ends up empty.
    std::wstring w(n > 0 ? n : 1, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, name.narrow, -1, w.data(), n);
    w.resize(w.size() - 1);
    return w;
}

// Names compare without regard to case, as the file system does.
std::string key_of(std::wstring path)
{
    // An empty key means unknown to same_file, so it never matches another.
    if (path.empty())
        return {};
    CharLowerBuffW(path.data(), static_cast<DWORD>(path.size()));
    // Here the length is passed explicitly, so n leaves out the terminator and nothing has to be
    // cut off, unlike in wide_of.
    const int n = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0,
                                      nullptr, nullptr);
    std::string key(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), key.data(), n, nullptr,
                            nullptr);
    return key;
}

std::wstring full_path(const std::wstring& path)
{
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    // The first call counts the terminator and a successful second one doesn't: C:\a gives n = 5,
    // then got = 4. A got of n or more means the path grew between the calls.
    if (got == 0 || got >= n)
        return path;
    full.resize(got);
    return full;
}

// The name the system has for an open file, with links resolved. Empty on failure, and callers
// then fall back on full_path.
std::wstring final_path(HANDLE h)
{
    const DWORD n = GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0)
        return {};
    std::wstring path(n, L'\0');
    const DWORD got = GetFinalPathNameByHandleW(h, path.data(), n, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (got == 0 || got >= n)
        return {};
    path.resize(got);
    return path;
}

void set_identity(FileIdentity& id, const BY_HANDLE_FILE_INFORMATION& info)
{
    id.exists = true;
    id.device = info.dwVolumeSerialNumber;
    // The cast comes before the shift, since shifting a 32-bit value by 32 is undefined. High 1
    // and low 5 give 0x100000005.
    id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

HANDLE open_for_attributes(const std::wstring& path)
{
    // Asks for attributes only and shares everything, so that a file in use elsewhere can still be
    // looked at. The backup flag is what lets a directory be opened, which find_target needs to
    // tell one. Links are followed. The caller closes the handle.
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

#else

constexpr int link_limit = 40;

// out.bin gives ".", /out.bin gives "/" and a/b/out.bin gives a/b.
std::string directory_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the chain of symbolic links from path to the name at its end,
// which is no link or doesn't exist; 0, or ELOOP.
int follow_links(std::string& path)
{
    // Looks at 41 names at most: a chain of 40 links still reaches its end on the last pass, while
    // a longer one or a cycle gives ELOOP.
    for (int step = 0; step <= link_limit; ++step) {
        struct stat st;
        // A name lstat can't find ends the chain too, which is how a dangling link yields the name
        // to create.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0;
        std::string to(256, '\0');
        for (;;) {
            const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
            if (n < 0)
                return 0;
            // readlink cuts a long target without saying so and adds no terminator. A full buffer
            // may therefore hold a cut name: 256 bytes read into 256 are read again into 512.
            if (static_cast<std::size_t>(n) < to.size()) {
                to.resize(static_cast<std::size_t>(n));
                break;
            }
            to.resize(to.size() * 2);
        }
        // A relative link is read from the directory the link is in.
        if (!to.empty() && to[0] != '/' && path.find('/') != std::string::npos)
            to = directory_of(path) + "/" + to;
        // If a/link points to b, the next name is a/b; an absolute target replaces the whole path.
        path = to;
    }
    return ELOOP;
}

// The directory resolved, the last name as it stands.
std::string key_of(const std::string& path)
{
    // realpath fails when the last name doesn't exist yet, so only the directory goes through it.
    // Given a null buffer it allocates the result, which is freed below.
    char* real = ::realpath(directory_of(path).c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string key = real;
    std::free(real);
    // The root already ends in a slash, so /x keeps the key /x and doesn't become //x.
    if (key.empty() || key.back() != '/')
        key += '/';
    return key + base_of(path);
}

void set_identity(FileIdentity& id, const struct stat& st)
{
    id.exists = true;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
}

// Whether the process may write an existing file, judged as an open for
// writing would be: 0, or the errno that open would give.
int write_refused(const std::string& path)
{
    // AT_EACCESS checks the effective user and group, as open does; the plain check would use the
    // real ones.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0)
        return 0;
    // Any other errno is not taken as a refusal, and find_target carries on.
    return errno == EACCES || errno == EPERM || errno == EROFS ? errno : 0;
}

#endif

}  // namespace

// make must not call back into the registry, because the mutex is not recursive; the same holds
// for rename in commit.
bool TempRegistry::create(TempName& name, const std::function<bool(TempName&)>& make)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A file made after remove_all would be left behind. Output::open reports this EINTR, as make
    // never ran to set an error of its own.
    if (cleared_) {
        errno = EINTR;
        return false;
    }
    if (!make(name))
        return false;
    // Listed before the lock is released, so remove_all can't run between the creation and the
    // listing.
    names_.push_back(name);
    return true;
}

bool TempRegistry::commit(const TempName& name, const std::function<bool()>& rename)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (cleared_) {
        errno = EINTR;
        return false;
    }
    // After a failed rename the name stays listed, so that discard can still remove the file.
    if (!rename())
        return false;
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (same_name(names_[i], name)) {
            names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    return true;
}

// Does nothing for a name not in the list, such as one already committed or removed by remove_all.
void TempRegistry::discard(const TempName& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (same_name(names_[i], name)) {
            remove_temp(name);
            names_.erase(names_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

// Locks a mutex and frees memory, so it has to run on an ordinary thread, not inside a signal
// handler.
void TempRegistry::remove_all()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Never set back, so a create or commit waiting for the lock fails once it gets it.
    cleared_ = true;
    for (const TempName& name : names_)
        remove_temp(name);
    names_.clear();
}

bool TempRegistry::cleared() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return cleared_;
}

std::string cannot_create(const char* name, int error) { return with_reason("cannot create", name, error); }
std::string cannot_write(const char* name, int error) { return with_reason("cannot write", name, error); }
std::string cannot_open(const char* name, int error) { return with_reason("cannot open", name, error); }
std::string cannot_read(const char* name, int error) { return with_reason("cannot read", name, error); }

bool same_file(const FileIdentity& a, const FileIdentity& b)
{
    // Catches two hard links to one file, whose keys differ.
    if (a.exists && b.exists && a.device == b.device && a.inode == b.inode)
        return true;
    // Covers names with no file yet. A stream's identity has no key, so it can match by device and
    // inode alone.
    return !a.key.empty() && a.key == b.key;
}

#ifdef _WIN32

OutputTarget find_target(const FileName& name)
{
    OutputTarget t;
    t.name = name;
    if (name.narrow == nullptr && name.wide == nullptr) {
        t.error = ENOENT;
        return t;
    }
    t.wide_path = wide_of(name);
    if (t.wide_path.empty()) {
        t.error = ENOENT;
        return t;
    }
    if (name.narrow != nullptr)
        t.path = name.narrow;
    HANDLE h = open_for_attributes(t.wide_path);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            // Let opening it in place tell what it is.
            t.placing = Placing::in_place;
            return t;
        }
        // Nothing is there, so regular stays false and commit moves the temporary without trying
        // ReplaceFileW.
        t.identity.key = key_of(full_path(t.wide_path));
        return t;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    const DWORD type = GetFileType(h);
    if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(h);
        t.error = EISDIR;
        return t;
    }
    // A device such as NUL, or a pipe, can't have a temporary renamed over it.
    if (type != FILE_TYPE_DISK) {
        CloseHandle(h);
        t.placing = Placing::in_place;
        return t;
    }
    // A read-only file is not replaced either.
    if (known && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        CloseHandle(h);
        t.error = EACCES;
        return t;
    }
    // Has to be asked while the handle is still open.
    const std::wstring end = final_path(h);
    CloseHandle(h);
    // Unlike the handle, this call doesn't follow a link, so it tells whether the name itself is
    // one.
    const DWORD attributes = GetFileAttributesW(t.wide_path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0
        && !end.empty())
        t.wide_path = end;  // a link stays a link: replace what it names
    t.regular = true;
    if (known)
        set_identity(t.identity, info);
    t.identity.key = key_of(end.empty() ? full_path(t.wide_path) : end);
    return t;
}

FileIdentity identify(const FileName& name)
{
    FileIdentity id;
    const std::wstring path = wide_of(name);
    if (path.empty())
        return id;
    HANDLE h = open_for_attributes(path);
    if (h == INVALID_HANDLE_VALUE) {
        // An input that can't be opened still gets a key from its name, so it can be compared with
        // an output.
        id.key = key_of(full_path(path));
        return id;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info) != 0)
        set_identity(id, info);
    const std::wstring end = final_path(h);
    CloseHandle(h);
    id.key = key_of(end.empty() ? full_path(path) : end);
    return id;
}

FileIdentity identify(std::FILE* stream)
{
    FileIdentity id;
    if (stream == nullptr)
        return id;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    BY_HANDLE_FILE_INFORMATION info{};
    if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) != 0)
        set_identity(id, info);
    return id;
}

#else

OutputTarget find_target(const FileName& name)
{
    OutputTarget t;
    t.name = name;
    if (name.narrow == nullptr || *name.narrow == '\0') {
        t.error = ENOENT;
        return t;
    }
    std::string path = name.narrow;
    struct stat st;
    // stat follows links, so st describes the file at the end, while path is still the name as
    // given.
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            t.error = EISDIR;
            return t;
        }
        // A file the process may not write is not replaced either.
        if (const int error = write_refused(path); error != 0) {
            t.error = error;
            return t;
        }
        set_identity(t.identity, st);
        t.path = path;
        if (!S_ISREG(st.st_mode)) {
            t.placing = Placing::in_place;
            t.identity.key = key_of(path);
            return t;
        }
        // The file at the end of the links, when the links lead to it; a
        // link the system resolves its own way (/dev/stdout) is written in
        // place.
        struct stat at;
        if (follow_links(path) != 0 || ::lstat(path.c_str(), &at) != 0 || !S_ISREG(at.st_mode)
            || at.st_dev != st.st_dev || at.st_ino != st.st_ino) {
            t.placing = Placing::in_place;
            t.identity.key = key_of(t.path);
            return t;
        }
        t.path = path;
        t.regular = true;
        // Keeps the permission, set-id and sticky bits and drops the file type: 0100644 becomes
        // 0644.
        t.mode = static_cast<unsigned>(st.st_mode & 07777);
        t.owner = static_cast<long long>(st.st_uid);
        t.group = static_cast<long long>(st.st_gid);
        t.identity.key = key_of(path);
        return t;
    }
    // A path that runs through a plain file, for example, fails with ENOTDIR and can't be created
    // either.
    if (errno != ENOENT) {
        t.error = errno;
        return t;
    }
    // Nothing there yet, or a dangling link: its target gets created.
    if (const int error = follow_links(path); error != 0) {
        t.error = error;
        return t;
    }
    // regular stays false, so open creates the temporary with the default mode and leaves its
    // owner alone.
    t.path = path;
    t.identity.key = key_of(path);
    return t;
}

FileIdentity identify(const FileName& name)
{
    FileIdentity id;
    if (name.narrow == nullptr)
        return id;
    std::string path = name.narrow;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        set_identity(id, st);
    // Brings the name to the same form find_target uses, so that the keys of an input and an
    // output can be compared.
    follow_links(path);
    id.key = key_of(path);
    return id;
}

FileIdentity identify(std::FILE* stream)
{
    FileIdentity id;
    struct stat st;
    if (stream != nullptr && ::fstat(::fileno(stream), &st) == 0)
        set_identity(id, st);
    return id;
}

#endif

// The registry has to outlive this object, which may still call it here.
Output::~Output() { discard(); }

void Output::fail(int error, std::string (*line)(const char*, int))
{
    // Keeps the first failure, since later ones often follow from it. Zero becomes EIO, because
    // strerror(0) describes no error. The name is the caller's pointer, so its text has to live as
    // long as the Output is in use.
    if (error_.empty())
        error_ = line(target_.name.narrow, error != 0 ? error : EIO);
}

bool Output::open(const OutputTarget& target, TempRegistry* temps)
{
    // Comes before temps_ and temp_ change, since a temporary left from an earlier open must go
    // through the registry it was listed in.
    discard();
    target_ = target;
    temps_ = temps;
    finished_ = false;
    write_error_ = 0;
    error_.clear();
    if (target.error != 0) {
        fail(target.error, cannot_create);
        return false;
    }
    if (target.placing == Placing::in_place) {
#ifdef _WIN32
        file_ = target.wide_path.empty() ? std::fopen(target.path.c_str(), "wb")
                                         : _wfopen(target.wide_path.c_str(), L"wb");
        if (file_ == nullptr) {
            fail(errno, cannot_create);
            return false;
        }
#else
        // No O_CREAT: the target existed when find_target looked, and one gone since is an error.
        // O_NOCTTY keeps a terminal from becoming the controlling one.
        const int fd = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY);
        if (fd < 0) {
            fail(errno, cannot_create);
            return false;
        }
        // A regular file behind a link of the system's own is rewritten.
        struct stat st;
        // fdopen with "wb" doesn't truncate. Without this, 10 new bytes over 100 old ones would
        // leave 90 of the old.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
            fail(errno, cannot_create);
            ::close(fd);
            return false;
        }
        file_ = ::fdopen(fd, "wb");
        if (file_ == nullptr) {
            // Reported before the close, which may change errno.
            fail(errno, cannot_create);
            ::close(fd);
            return false;
        }
#endif
        // has_temp_ stays false, so commit has nothing to rename and discard just closes the file.
        return true;
    }

    int error = 0;
    std::FILE* made = nullptr;
    const std::string id = process_id();
    const auto make = [&](TempName& name) {
        // For out.bin and process 123 the names run from out.bin.tmp123-0 to out.bin.tmp123-99.
        // Exclusive creation fails with EEXIST on a name already taken, and the next number is
        // tried.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string suffix = ".tmp" + id + "-" + std::to_string(attempt);
            // Beside the target, so that the rename doesn't have to cross file systems.
            name.narrow = target_.path + suffix;
#ifdef _WIN32
            name.wide = target_.wide_path + std::wstring(suffix.begin(), suffix.end());
            const int fd = _wopen(name.wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                                  _S_IREAD | _S_IWRITE);
            if (fd >= 0) {
                made = _fdopen(fd, "wb");
                if (made == nullptr) {
                    error = errno;
                    _close(fd);
                    // A failed make is never listed in the registry, so the file has to be removed
                    // here.
                    _wunlink(name.wide.c_str());
                    return false;
                }
                return true;
            }
#else
            // A replacement starts out private until its owner and mode are set below; a new file
            // gets 0666 less the umask.
            const int fd = ::open(name.narrow.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY,
                                  target_.regular ? 0600 : 0666);
            if (fd >= 0) {
                if (target_.regular) {
                    // The owner first: a change of owner may clear mode bits.
                    // One the process may not give keeps it; the group alone
                    // may still be given.
                    struct stat st;
                    if (::fstat(fd, &st) == 0
                        && (static_cast<long long>(st.st_uid) != target_.owner
                            || static_cast<long long>(st.st_gid) != target_.group)
                        && ::fchown(fd, static_cast<uid_t>(target_.owner), static_cast<gid_t>(target_.group)) != 0
                        && static_cast<long long>(st.st_gid) != target_.group)
                        static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(target_.group)));
                    // Sets the exact bits, since fchmod, unlike open, ignores the umask.
                    static_cast<void>(::fchmod(fd, static_cast<mode_t>(target_.mode)));
                }
                made = ::fdopen(fd, "wb");
                if (made == nullptr) {
                    error = errno;
                    ::close(fd);
                    ::unlink(name.narrow.c_str());
                    return false;
                }
                return true;
            }
#endif
            // Another number wouldn't help with, say, a directory that can't be written, so the
            // search ends.
            if (errno != EEXIST) {
                error = errno;
                return false;
            }
        }
        error = EEXIST;
        return false;
    };
    const bool created = temps_ != nullptr ? temps_->create(temp_, make) : make(temp_);
    if (!created) {
        fail(error != 0 ? error : errno, cannot_create);
        return false;
    }
    file_ = made;
    has_temp_ = true;
    return true;
}

bool Output::put(std::string_view text)
{
    if (file_ == nullptr)
        return false;
    // True means the stream took the bytes, which may still be in its buffer; a full disk may show
    // up only in finish. Empty text succeeds.
    if (std::fwrite(text.data(), 1, text.size(), file_) == text.size())
        return true;
    if (write_error_ == 0)
        write_error_ = errno != 0 ? errno : EIO;
    return false;
}

void Output::failed_write(int error)
{
    if (write_error_ == 0)
        write_error_ = error != 0 ? error : EIO;
}

bool Output::finish()
{
    // A second call repeats the first result; an output that was never opened gives false.
    if (file_ == nullptr)
        return finished_ && error_.empty();
    int error = write_error_;
    // ferror also catches a failed write made straight to file() that nobody reported through
    // failed_write.
    bool bad = error != 0 || std::ferror(file_) != 0;
    // Cleared so that an old errno isn't taken for the reason; if it stays 0, fail reports EIO.
    errno = 0;
    if (std::fflush(file_) != 0) {
        bad = true;
        if (error == 0)
            error = errno;
    }
    errno = 0;
    if (std::fclose(file_) != 0) {
        bad = true;
        if (error == 0)
            error = errno;
    }
    // fclose gives up the stream even when it fails, so the pointer must not be used again.
    file_ = nullptr;
    finished_ = true;
    if (bad) {
        fail(error, cannot_write);
        return false;
    }
    return true;
}

bool Output::commit()
{
    if (!finished_ || !error_.empty())
        return false;
    // True for an output written in place, and for one already committed.
    if (!has_temp_)
        return true;
    int error = 0;
    const auto rename = [&]() {
#ifdef _WIN32
        // ReplaceFileW keeps the replaced file's attributes and access control.
        bool ok = target_.regular
                  && ReplaceFileW(target_.wide_path.c_str(), temp_.wide.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
        // Used when the target is new, and as a second try when ReplaceFileW fails; the error
        // reported is then the one from this move.
        if (!ok)
            ok = MoveFileExW(temp_.wide.c_str(), target_.wide_path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
        if (!ok)
            error = errno_of(GetLastError());
        return ok;
#else
        // rename replaces the target in one step, so a reader finds either the old file or the
        // complete new one.
        const bool ok = std::rename(temp_.narrow.c_str(), target_.path.c_str()) == 0;
        if (!ok)
            error = errno;
        return ok;
#endif
    };
    const bool renamed = temps_ != nullptr ? temps_->commit(temp_, rename) : rename();
    if (!renamed) {
        fail(error != 0 ? error : errno, cannot_write);
        discard();
        return false;
    }
    has_temp_ = false;
    return true;
}

void Output::discard()
{
    // Closed first, since Windows doesn't delete a file this process still holds open. Errors are
    // ignored because the data is being dropped, but bytes already written in place stay.
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (has_temp_) {
        if (temps_ != nullptr)
            temps_->discard(temp_);
        else
            remove_temp(temp_);
        has_temp_ = false;
    }
}

bool commit_together(const std::vector<Output*>& outputs, std::string& why)
{
    bool ok = true;
    // Every output is finished before the first rename, so a full disk on the last one leaves all
    // the files to be replaced as they were. finish runs even after a failure, but only the first
    // reason is kept.
    for (Output* o : outputs)
        if (o != nullptr && !o->finish() && ok) {
            ok = false;
            why = o->error();
        }
    // ok is tested first, so if the second of three commits fails, the third isn't tried. The
    // first has no temporary left, and discard doesn't touch its file.
    for (Output* o : outputs)
        if (ok && o != nullptr && !o->commit()) {
            ok = false;
            why = o->error();
        }
    if (!ok)
        for (Output* o : outputs)
            if (o != nullptr)
                o->discard();
    return ok;
}

}  // namespace foot
