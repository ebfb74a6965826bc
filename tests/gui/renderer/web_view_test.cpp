// Web views: made when first shown, loading local pages from img/, reporting the load to the
// model and running its scripts once the page is there.
#include <QFile>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include "renderer_fixture.h"

namespace quenlio::testing {
namespace {

TEST_F(RendererTest, AWebViewLoadsALocalPageReportsTheLoadAndRunsTheScripts) {
    QFile page(resources.filePath("img/page.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<!DOCTYPE html><html><head><title>start</title></head><body></body></html>");
    page.close();

    auto web = ui.webView("web");
    web->place({.left = 0, .top = 0, .width = 320, .height = 200});
    int loads = 0;
    web->on(fw::Event::Load, [&] {
        ++loads;
        web->runScript("document.title = 'drawn ' + " + std::to_string(loads) + ";");
    });
    web->setUrl("page.html");
    web->runScript("window.before = 'ran';");
    settle();
    EXPECT_EQ(widget(web), nullptr) << "no browser until the view is shown";

    auto window = openWindow("#fff");
    window->add(web);
    settle();
    auto* view = widget(web)->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitFor([&] { return view->title() == "drawn 1"; })) << view->title().toStdString();
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(view->url().isLocalFile());
    EXPECT_EQ(view->zoomFactor(), 2.0);

    // The script written before the load ran too, once.
    QString before;
    view->page()->runJavaScript("window.before", [&](const QVariant& v) { before = v.toString(); });
    ASSERT_TRUE(waitFor([&] { return !before.isEmpty(); }));
    EXPECT_EQ(before, "ran");
}

TEST_F(RendererTest, AWebViewTheAppTapsTakesTheClickItself) {
    auto web = ui.webView("qrBox");
    web->place({.left = 0, .top = 0, .width = 200, .height = 200});
    int taps = 0;
    web->on(fw::Event::Click, [&] { ++taps; });
    web->setUrl("about:blank");
    auto window = openWindow("#fff");
    window->add(web);
    settle();
    auto* view = widget(web)->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(widget(web), Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace quenlio::testing
