// Shows a page that redraws a whole canvas 30 times a second, as the player's canvas renderer
// does, through one of two ways of putting a web view on the screen:
//   view_spike widget   the engine's widget view (QWebEngineView) in a fullscreen widget window
//   view_spike quick    the engine's Qt Quick item (WebEngineView) in a fullscreen Qt Quick window
// With a URL after the way, that page is shown instead of the built-in one (the on-screen
// benchmark shows its player page this way, to time a key on each way to the screen).
// Both with Qt Quick's software renderer and the engine without GPU, as the game runs. The
// driver (view_bench.py) measures the CPU each way costs.
#include <QApplication>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QtWebEngineQuick/QtWebEngineQuick>
#include <cstdio>
#include <cstring>

namespace {

const char* const Page = R"(<!DOCTYPE html>
<html><body style="margin:0;background:#000;overflow:hidden">
<canvas id="c"></canvas>
<script>
const canvas = document.getElementById("c");
const context = canvas.getContext("2d");
function fit() { canvas.width = innerWidth; canvas.height = innerHeight; }
addEventListener("resize", fit);
fit();
let frame = 0;
let last = 0;
function draw(now) {
  requestAnimationFrame(draw);
  if (now - last < 1000 / 30 - 2) return;
  last = now;
  frame++;
  context.fillStyle = `hsl(${frame % 360}, 40%, 20%)`;
  context.fillRect(0, 0, canvas.width, canvas.height);
  for (let i = 0; i < 40; i++) {
    context.fillStyle = `hsl(${(frame * 3 + i * 9) % 360}, 60%, 50%)`;
    const x = (Math.sin(frame / 20 + i) + 1) / 2 * (canvas.width - 80);
    const y = (Math.cos(frame / 25 + i * 1.3) + 1) / 2 * (canvas.height - 80);
    context.fillRect(x, y, 80, 80);
  }
}
requestAnimationFrame(draw);
</script></body></html>)";

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || (std::strcmp(argv[1], "widget") != 0 && std::strcmp(argv[1], "quick") != 0)) {
        std::fprintf(stderr, "usage: %s widget|quick [URL]\n", argv[0]);
        return 2;
    }
    qputenv("QT_QUICK_BACKEND", "software");
    const QByteArray html(Page);
    const QByteArray given = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    if (std::strcmp(argv[1], "widget") == 0) {
        QApplication app(argc, argv);
        QWebEngineView view;
        // The player starts its movie (and its sound) without waiting for a click, as in the game.
        view.settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        if (given.isEmpty())
            view.setHtml(QString::fromUtf8(html));
        else
            view.setUrl(QUrl(QString::fromUtf8(given)));
        view.showFullScreen();
        return QApplication::exec();
    }
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    const QByteArray url = given.isEmpty() ? "data:text/html;base64," + html.toBase64() : given;
    engine.loadData(QByteArray(R"(import QtQuick
import QtQuick.Window
import QtWebEngine
Window {
    visibility: Window.FullScreen
    color: "black"
    WebEngineView { anchors.fill: parent; focus: true; settings.playbackRequiresUserGesture: false; url: ")") +
                    url + R"(" }
})");
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
