// arc4random and arc4random_buf for the portable bundle on C libraries older than 2.36, which
// lack them: the bundle's libevent (built against Debian 12's C library) calls them, and
// tools/bundle points it at this library instead of at the C library's versioned symbols.
// Where the system's C library has its own, the dynamic linker finds that one first (the C
// library is loaded before libevent's own needs), so this runs only where nothing else would.
// Both carry a version of their own (arc4random.map), so that no other library's calls to its
// own arc4random (libbsd's) come here.
//
// Every byte comes from the kernel's random source, getrandom(2) without flags: it waits until
// that source is seeded and never hands out weaker bytes. Nothing is kept in the process, so
// there is no pool to reseed after a fork and no state shared between threads. A caller of
// arc4random cannot be told of a failure, so the process ends rather than take bytes that are
// not random.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/random.h>

#define QLMR_EXPORT __attribute__((visibility("default")))

namespace {

void fill(unsigned char* out, std::size_t size)
{
    const int saved = errno;
    while (size > 0) {
        const ssize_t got = getrandom(out, size, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // An error, or a count that cannot be (nothing, or more than was asked for).
        if (got <= 0 || static_cast<std::size_t>(got) > size) {
            std::abort();
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
    errno = saved;
}

} // namespace

// noexcept: the C library's headers of 2.36 and later declare both as not throwing.
extern "C" QLMR_EXPORT std::uint32_t arc4random() noexcept
{
    unsigned char bytes[sizeof(std::uint32_t)];
    fill(bytes, sizeof bytes);
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

extern "C" QLMR_EXPORT void arc4random_buf(void* buffer, std::size_t size) noexcept
{
    fill(static_cast<unsigned char*>(buffer), size);
}
