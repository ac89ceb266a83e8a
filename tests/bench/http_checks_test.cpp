// The HTTP benchmark's check against planted faults: a body cut short, a
// byte changed, a fetch missing, curl's answers unequal or not a PNG.
#include "bench/http/http_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The eight bytes of the PNG signature and then 34 of text, 42 in all, well above the least size
// of 16 that the tests ask for.
const std::string kAnswer = std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR and some noise of the picture";
constexpr int kFetches = 3;

// The answers follow one another with nothing between them. The three copies written out here must
// agree with kFetches.
std::string CurlOutput(const std::string &answer) { return answer + answer + answer; }

TEST(HttpChecks, TheServersBytesPass)
{
    const bench::Verdict v = http_bench::CheckFetches(std::vector<std::string>(kFetches, kAnswer),
                                                      CurlOutput(kAnswer), kFetches, 16);
    EXPECT_TRUE(v.passed) << v.why;
}

TEST(HttpChecks, PlantedFaultsFail)
{
    const std::vector<std::string> truth(kFetches, kAnswer);
    std::string changed = kAnswer;
    // Flips one bit past the signature, so the body keeps its length and still starts as a PNG;
    // only comparing the contents can notice it.
    changed[20] ^= 1;
    std::vector<std::string> oneChanged = truth;
    oneChanged[2] = changed;
    std::vector<std::string> oneShort = truth;
    oneShort[1].pop_back();
    std::vector<std::string> oneEmpty = truth;
    oneEmpty[0].clear();
    const std::vector<std::string> oneMissing(truth.begin(), truth.end() - 1);
    // The signature is broken but both sides get the same bytes, so comparing them would find
    // nothing wrong.
    std::string notPng = kAnswer;
    notPng[1] = 'Q';
    struct Planted {
        const char *fault;
        std::vector<std::string> ours;
        std::string curl;
    };
    // In the last entry three empty bodies joined together equal curl's empty output, so agreement
    // alone must not be enough to pass.
    const Planted planted[] = {
        {"a byte of our last body changed", oneChanged, CurlOutput(kAnswer)},
        {"our body one byte short", oneShort, CurlOutput(kAnswer)},
        {"a fetch of ours gave nothing", oneEmpty, CurlOutput(kAnswer)},
        {"a fetch of ours missing", oneMissing, CurlOutput(kAnswer)},
        {"curl's second answer changed", truth, kAnswer + changed + kAnswer},
        {"curl's output one answer short", truth, kAnswer + kAnswer},
        {"curl's output with a byte more", truth, CurlOutput(kAnswer) + "x"},
        {"both not a PNG", std::vector<std::string>(kFetches, notPng), CurlOutput(notPng)},
        {"both empty", std::vector<std::string>(kFetches), ""},
    };
    for (const Planted &p : planted)
        EXPECT_FALSE(http_bench::CheckFetches(p.ours, p.curl, kFetches, 16).passed) << p.fault;
    // Answers shorter than the least size asked for.
    EXPECT_FALSE(http_bench::CheckFetches(truth, CurlOutput(kAnswer), kFetches, kAnswer.size() + 1).passed);
}

} // namespace
