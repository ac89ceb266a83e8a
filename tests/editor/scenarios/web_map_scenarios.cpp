// Web map rasters as a person meets them: a document whose raster names a
// web map server over HTTPS opens in the editor and its window shows the
// picture the server sent, in its place. The server is the tests' own, on
// the loopback address, with a certificate made for the scenario and
// trusted through MAP_CA_FILE.
#include "tests/editor/scenarios/scenario.h"

#include "tests/support/http_test_server.h"

namespace {

// The quarters of the server's "/quadrants" picture.
constexpr QRgb kTopLeft = qRgb(230, 30, 30);
constexpr QRgb kTopRight = qRgb(30, 60, 230);
constexpr QRgb kBottomLeft = qRgb(240, 200, 20);
constexpr QRgb kBottomRight = qRgb(20, 200, 200);

class WebMap : public VelkastScenario {
protected:
    // A document (in Dir()/documents) whose one object is a web map raster
    // naming the address, on a map in angles: written through the engine by
    // a program of its own, as the control's automation makes no such raster.
    QString WebMapDocument(const QString &name, const std::string &address)
    {
        const QString file = Dir() + "/documents/" + name;
        RunEngineTool(WEB_MAP_DOCUMENT_PROGRAM, {file, QString::fromStdString(address)});
        return file;
    }

    // Whether each quarter of the area shows its colour (all but a border
    // of a few pixels about the edges and the middle lines).
    static bool ShowsQuarters(const QImage &shot, const QRect &area)
    {
        const int w = area.width() / 2, h = area.height() / 2;
        const struct {
            QRect quarter;
            QRgb colour;
        } quarters[] = {
            {QRect(area.left(), area.top(), w, h), kTopLeft},
            {QRect(area.left() + w, area.top(), area.width() - w, h), kTopRight},
            {QRect(area.left(), area.top() + h, w, area.height() - h), kBottomLeft},
            {QRect(area.left() + w, area.top() + h, area.width() - w, area.height() - h), kBottomRight}};
        for (const auto &q : quarters) {
            const QRect inner = q.quarter.adjusted(6, 6, -6, -6);
            if (CountNear(shot, q.colour, inner) < inner.width() * inner.height() * 98 / 100)
                return false;
        }
        return true;
    }
};

TEST_F(WebMap, ADocumentNamingAWebMapOverHttpsShowsTheServedPicture)
{
    QString certificate, key;
    ASSERT_TRUE(HttpTestServer::MakeCertificate(Dir(), &certificate, &key));
    HttpTestServer::Options options;
    options.certificate = certificate;
    options.key = key;
    HttpTestServer server(options);
    ASSERT_TRUE(server.Running());
    const QString file = WebMapDocument("web.mpd", server.Url("/quadrants?LAYERS=roads&FORMAT=image/png"));
    // The program trusts the scenario's certificate through the setting.
    qputenv("MAP_CA_FILE", certificate.toLocal8Bit());
    Start({file});
    qunsetenv("MAP_CA_FILE");
    // The picture is fetched for the view and covers the map window's client
    // area (the window less its scroll bars).
    const QRect client = Current().Map().adjusted(0, 0, -14, -14);
    WaitForScreen("served", "the served picture's four quarters in their places",
                  [&](const QImage &shot) { return ShowsQuarters(shot, client); });
    // The server was asked for a picture of the window's size, over HTTPS.
    const QStringList asked = server.Requests();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked.last().startsWith("GET /quadrants?")) << asked.last().toStdString();
    EXPECT_TRUE(asked.last().contains("LAYERS=roads")) << asked.last().toStdString();
}

} // namespace
