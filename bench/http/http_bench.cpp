// A 4 MB PNG fetched 50 times from the tests' server on the loopback
// address: through HttpGet (which keeps its connection between fetches)
// against the curl program fetching the same address 50 times in one
// invocation, in alternating rounds timed by the wall clock (both wait on
// the server; curl's time includes its start). Checked before the ratio:
// curl wrote 50 equal PNG answers and each of our 50 bodies is that answer
// byte for byte (http_checks.h). Target: at most 1.2 times curl's time.
// Run: build/<config>/bench/http/http [--rounds=N]
#include "bench/http/http_checks.h"
#include "bench/support/bench_harness.h"
#include "modules/wms/http_get.h"
#include "tests/support/http_test_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <string>
#include <vector>

namespace {

constexpr int kFetches = 50;
constexpr int kPictureBytes = 4 << 20;

} // namespace

int main(int argc, char **argv)
{
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv); // for QProcess
    bench::Harness harness("http: HttpGet's wall time / the curl program's", argc, argv);
    if (harness.BadArguments())
        return 1;
    const std::string name = "50 fetches of a 4 MB picture: HttpGet / curl";
    HttpTestServer server;
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    QTemporaryDir folder;
    if (!server.Running() || curl.isEmpty() || !folder.isValid()) {
        harness.Fail(name, "no test server, no curl program or no temporary folder");
        return harness.Finish();
    }
    const std::string address = server.Url("/noise?bytes=" + std::to_string(kPictureBytes));
    QStringList args{QStringLiteral("--silent"), QStringLiteral("--show-error")};
    for (int i = 0; i < kFetches; ++i)
        args << QString::fromStdString(address);
    const QString output = folder.filePath(QStringLiteral("out"));

    std::vector<std::string> bodies(kFetches);
    std::vector<std::string> errors;
    bench::Case c{name,
                  [&] {
                      for (std::string &body : bodies) {
                          HttpResult result;
                          std::string error;
                          if (!HttpGet(address, 60000, 64u << 20, &result, &error))
                              errors.push_back(error);
                          body = std::move(result.body);
                      }
                  },
                  [&] {
                      QProcess process;
                      process.setStandardOutputFile(output);
                      process.start(curl, args);
                      if (!process.waitForFinished(600000) || process.exitCode() != 0)
                          errors.push_back("curl: " + process.readAllStandardError().toStdString());
                  },
                  [&] {
                      if (!errors.empty())
                          return bench::Verdict{false, "a fetch failed: " + errors.front()};
                      QFile file(output);
                      if (!file.open(QIODevice::ReadOnly))
                          return bench::Verdict{false, "curl wrote no output"};
                      const QByteArray all = file.readAll();
                      return http_bench::CheckFetches(bodies,
                                                      std::string_view(all.constData(), size_t(all.size())),
                                                      kFetches, size_t(kPictureBytes) / 2);
                  },
                  0,
                  bench::Clock::Wall};
    c.prepareReference = [&] { QFile::remove(output); };
    c.minRunSeconds = 0;
    c.target = 1.2;
    harness.Run(c);
    return harness.Finish();
}
