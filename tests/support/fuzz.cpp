/*
 * Hands the seeds to the target unchanged, then feeds it mutants of inputs drawn from a pool until
 * the time or the run limit is reached. One printed number seeds two generators: the Mutator's
 * shapes the bytes, and the one in Run picks the pool entry and decides which mutants join the
 * pool. Adding, dropping or reordering a random draw therefore changes what a recorded seed
 * replays.
 */
#include "tests/support/fuzz.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace fuzz {

namespace {

uint64_t startSeed()
{
    // Text that is not a number parses as 0, which is then a fixed seed; only an unset or empty
    // variable gives a random one.
    if (const char *s = std::getenv("QV_FUZZ_SEED"); s && *s)
        return std::strtoull(s, nullptr, 10);
    // random_device yields 32 bits a draw, so the multiplication spreads the first over 64 bits
    // before the second is mixed in.
    return std::random_device{}() * 0x9E3779B97F4A7C15ull ^ std::random_device{}();
}

double budget(double seconds)
{
    if (const char *s = std::getenv("QV_FUZZ_SECONDS"); s && *s)
        return std::strtod(s, nullptr);
    return seconds;
}

class Mutator {
public:
    Mutator(uint64_t seed, const Options &o) : rng_(seed), options_(o) {}

    QByteArray mutate(QByteArray in, const QByteArrayList &seeds)
    {
        const int steps = 1 + below(4);
        for (int i = 0; i < steps; ++i)
            step(in, seeds);
        // The cut comes after the last step, so a buffer may exceed maxLength between steps.
        if (in.size() > options_.maxLength)
            in.truncate(options_.maxLength);
        return in;
    }

private:
    uint64_t below(uint64_t n) { return n ? rng_() % n : 0; }
    // With end set, the position one past the last byte is possible too, which suits insertion but
    // not indexing.
    qsizetype pos(const QByteArray &b, bool end = false) { return qsizetype(below(uint64_t(b.size()) + (end ? 1 : 0))); }

    char interestingByte()
    {
        static const char bytes[] = {'\0', '\xff', '\x7f', '\x80', '<', '>', '"', '&', ';', ',', '\n', '\r',
                                     '9',  'Z',    '-',    ':',    '$', '=', '/', '{', '}', '[', ']'};
        return bytes[below(sizeof bytes)];
    }

    void step(QByteArray &b, const QByteArrayList &seeds)
    {
        // An empty buffer has no byte to change or remove, so it gets only the two inserting
        // cases; otherwise 8 falls to default.
        switch (below(b.isEmpty() ? 2 : 9)) {
        case 0: {  // splice a dictionary token (or an interesting byte)
            const qsizetype at = pos(b, true);
            if (!options_.dictionary.isEmpty() && below(4) != 0)
                b.insert(at, options_.dictionary[qsizetype(below(uint64_t(options_.dictionary.size())))]);
            else
                b.insert(at, interestingByte());
            break;
        }
        case 1: {  // insert random bytes
            const qsizetype at = pos(b, true);
            QByteArray run(qsizetype(1 + below(16)), '\0');
            for (char &c : run)
                c = char(below(256));
            b.insert(at, run);
            break;
        }
        case 2:  // flip a bit
            b[pos(b)] = char(b[pos(b)] ^ char(1 << below(8)));
            break;
        case 3:  // set a byte
            b[pos(b)] = below(2) ? interestingByte() : char(below(256));
            break;
        case 4: {  // delete a run
            const qsizetype at = pos(b);
            // The run stays inside the buffer: with 10 bytes and at 7, one to three are removed.
            b.remove(at, qsizetype(1 + below(uint64_t(qMin<qsizetype>(64, b.size() - at)))));
            break;
        }
        case 5: {  // duplicate a run
            const qsizetype at = pos(b);
            const qsizetype len = qsizetype(1 + below(uint64_t(qMin<qsizetype>(256, b.size() - at))));
            b.insert(pos(b, true), b.mid(at, len));
            break;
        }
        case 6:  // cut the tail
            b.truncate(pos(b));
            break;
        case 7: {  // replace a digit run with an extreme number
            static const char *const numbers[] = {"0", "-1", "16384", "16385", "1048576", "1048577", "2147483647",
                                                  "2147483648", "4294967296", "99999999999999999999", "1e308"};
            const qsizetype at = pos(b);
            qsizetype end = at;
            while (end < b.size() && b[end] >= '0' && b[end] <= '9')
                ++end;
            // Only digits from the chosen position on are replaced: "A1234" hit at 3 with "0"
            // becomes "A120". On a non-digit the run is empty and the number is inserted.
            b.replace(at, end - at, numbers[below(std::size(numbers))]);
            break;
        }
        default: {  // splice in part of another seed
            if (seeds.isEmpty())
                break;
            const QByteArray &other = seeds[qsizetype(below(uint64_t(seeds.size())))];
            if (other.isEmpty())
                break;
            const qsizetype at = qsizetype(below(uint64_t(other.size())));
            b.insert(pos(b, true), other.mid(at, qsizetype(1 + below(512))));
            break;
        }
        }
    }

    std::mt19937_64 rng_;
    const Options &options_;
};

}  // namespace

uint64_t Run(const QByteArrayList &seeds, const std::function<void(const QByteArray &)> &target,
             const Options &options)
{
    const uint64_t seed = startSeed();
    std::fprintf(stderr, "fuzz: QV_FUZZ_SEED=%llu\n", static_cast<unsigned long long>(seed));
    Mutator m(seed, options);
    std::mt19937_64 pick(seed ^ 0x5bd1e995u);
    const double seconds = budget(options.seconds);
    QElapsedTimer clock;
    clock.start();
    uint64_t runs = 0;
    for (const QByteArray &s : seeds) {  // the seeds themselves first
        target(s);
        ++runs;
    }
    // An empty seed list still needs one entry to draw from. Replacement starts at index
    // seeds.size(), so the given seeds stay: with 10 seeds, mutants live in slots 10 to 63.
    QByteArrayList pool = seeds.isEmpty() ? QByteArrayList{QByteArray()} : seeds;
    // The limits are tested between inputs, so a slow target can overrun the time.
    while (clock.elapsed() < qint64(seconds * 1000) && (options.maxRuns == 0 || runs < options.maxRuns)) {
        const QByteArray input = m.mutate(pool[qsizetype(pick() % uint64_t(pool.size()))], seeds);
        target(input);
        ++runs;
        // Keep a few mutants as new starting points so that mutations stack.
        if (pool.size() < 64 && pick() % 16 == 0)
            pool << input;
        else if (pick() % 32 == 0 && pool.size() > seeds.size())
            pool[qsizetype(seeds.size() + qsizetype(pick() % uint64_t(pool.size() - seeds.size())))] = input;
    }
    std::fprintf(stderr, "fuzz: %llu inputs in %.1f s\n", static_cast<unsigned long long>(runs),
                 double(clock.elapsed()) / 1000.0);
    return runs;
}

}  // namespace fuzz
