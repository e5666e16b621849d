// The portable bundle's arc4random (packaging/arc4random), loaded as libevent loads it, over a
// getrandom of this program's own: the library calls getrandom through the dynamic linker, which
// finds this program's definition before the C library's. The stand-in hands out the bytes 0, 1,
// 2, ... in order, so a byte skipped, written twice or written past the end shows.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/random.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// One answer of the stand-in: so many bytes (it writes no more than were asked for, whatever it
// says), or -1 with an errno.
struct Answer
{
    ssize_t result;
    int error;
};

bool scripted = false;
std::deque<Answer> script;
std::vector<std::size_t> asked;
std::vector<unsigned int> flags_asked;
unsigned char next_byte = 0;

} // namespace

extern "C" ssize_t getrandom(void* buffer, std::size_t length, unsigned int flags)
{
    if (!scripted || script.empty()) {
        return syscall(SYS_getrandom, buffer, length, flags);
    }
    asked.push_back(length);
    flags_asked.push_back(flags);
    const Answer answer = script.front();
    script.pop_front();
    if (answer.result < 0) {
        errno = answer.error;
        return -1;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    for (std::size_t i = 0; i < length && i < static_cast<std::size_t>(answer.result); ++i) {
        out[i] = next_byte++;
    }
    return answer.result;
}

namespace {

using Word = std::uint32_t (*)();
using Fill = void (*)(void*, std::size_t);

class Arc4random : public testing::Test
{
protected:
    void SetUp() override
    {
        handle_ = dlopen(QLMR_ARC4RANDOM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        // Looked up in the library itself: the C library may have functions of these names too.
        word_ = reinterpret_cast<Word>(dlsym(handle_, "arc4random"));
        fill_ = reinterpret_cast<Fill>(dlsym(handle_, "arc4random_buf"));
        ASSERT_NE(word_, nullptr);
        ASSERT_NE(fill_, nullptr);
        script.clear();
        asked.clear();
        flags_asked.clear();
        next_byte = 0;
    }
    void TearDown() override
    {
        scripted = false;
        if (handle_) {
            dlclose(handle_);
        }
    }
    void play(std::deque<Answer> answers)
    {
        script = std::move(answers);
        scripted = true;
    }

    void* handle_ = nullptr;
    Word word_ = nullptr;
    Fill fill_ = nullptr;
};

TEST_F(Arc4random, FillsEveryByteInOrderWhateverTheKernelAnswers)
{
    struct Case
    {
        std::string name;
        std::size_t size;
        std::deque<Answer> answers;
        std::vector<std::size_t> asked;
    };
    const std::vector<Case> cases = {
        {"one answer", 64, {{64, 0}}, {64}},
        {"short answers", 64, {{3, 0}, {5, 0}, {56, 0}}, {64, 61, 56}},
        {"interrupted by signals",
         64,
         {{-1, EINTR}, {10, 0}, {-1, EINTR}, {54, 0}},
         {64, 64, 54, 54}},
        {"one byte", 1, {{1, 0}}, {1}},
        {"nothing asked for", 0, {}, {}},
    };
    constexpr std::size_t guard = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        flags_asked.clear();
        next_byte = 0;
        play(c.answers);
        std::vector<unsigned char> buffer(c.size + guard, 0xEE);
        errno = 77;
        fill_(buffer.data(), c.size);
        scripted = false;
        EXPECT_EQ(errno, 77) << "the caller's errno was changed";
        for (std::size_t i = 0; i < c.size; ++i) {
            ASSERT_EQ(buffer[i], static_cast<unsigned char>(i)) << "at byte " << i;
        }
        for (std::size_t i = c.size; i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], 0xEE) << "written past the end, at byte " << i;
        }
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(script.empty()) << "answers left unasked";
        // No GRND_NONBLOCK nor GRND_INSECURE: it waits for a seeded source rather than take less.
        for (unsigned int flags : flags_asked) {
            EXPECT_EQ(flags, 0u);
        }
    }
}

TEST_F(Arc4random, AWordIsFourBytesOfTheKernel)
{
    play({{4, 0}});
    const std::uint32_t value = word_();
    scripted = false;
    const unsigned char bytes[] = {0, 1, 2, 3};
    std::uint32_t expected;
    std::memcpy(&expected, bytes, sizeof expected);
    EXPECT_EQ(value, expected);
    EXPECT_EQ(asked, std::vector<std::size_t>{4});
}

TEST_F(Arc4random, EndsTheProcessRatherThanHandOutBytesThatAreNotRandom)
{
    struct Case
    {
        std::string name;
        std::deque<Answer> answers;
    };
    // After a failure the stand-in would hand out the kernel's bytes: a library that asked again
    // and went on would live.
    const std::vector<Case> cases = {
        {"no such call (an old kernel, a sandbox)", {{-1, ENOSYS}}},
        {"not permitted (a sandbox)", {{-1, EPERM}}},
        {"a bad address", {{-1, EFAULT}}},
        {"interrupted, then refused", {{-1, EINTR}, {-1, EPERM}}},
        {"nothing handed out", {{0, 0}}},
        {"more handed out than asked for", {{65, 0}}},
        {"some, then refused", {{10, 0}, {-1, ENOSYS}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                play(c.answers);
                unsigned char buffer[64];
                fill_(buffer, sizeof buffer);
                std::_Exit(0);
            },
            testing::KilledBySignal(SIGABRT), "");
        EXPECT_EXIT(
            {
                play(c.answers);
                static_cast<void>(word_());
                std::_Exit(0);
            },
            testing::KilledBySignal(SIGABRT), "");
    }
}

TEST_F(Arc4random, TheKernelsBytesDifferFromDrawToDraw)
{
    // 256 bits each: equal draws from a working source do not happen.
    unsigned char first[32];
    unsigned char second[32];
    fill_(first, sizeof first);
    fill_(second, sizeof second);
    EXPECT_NE(std::memcmp(first, second, sizeof first), 0);
    std::vector<std::uint32_t> words;
    for (int i = 0; i < 8; ++i) {
        words.push_back(word_());
    }
    EXPECT_NE(std::count(words.begin(), words.end(), words.front()), 8);
}

} // namespace
