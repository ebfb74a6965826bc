// Web views: made when first shown, loading local pages from img/, reporting the load to the
// model and running its scripts once the page is there.
#include <QFile>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>
#include <memory>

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

TEST_F(RendererTest, ASeeThroughWebViewShowsWhatLiesBehindItAndTheTextItCovers) {
    QFile page(resources.filePath("img/clear.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<!DOCTYPE html><html style='background: transparent'><body></body></html>");
    page.close();

    auto window = openWindow("#fff");
    window->setBackgroundImage("img/green.png");
    auto line = ui.label("line");
    line->place({.left = 0, .top = 40, .width = 320, .height = 30});
    line->setText("or 127.0.0.1:45987/alice");
    auto plate = ui.view("plate");  // has a background of its own: stays under the page
    plate->place({.left = 0, .top = 60, .width = 100, .height = 20});
    plate->setBackgroundColor("#00f");
    auto web = ui.webView("box");
    web->place({.left = 0, .top = 56, .width = 200, .height = 200});
    web->setBackgroundColor("transparent");
    web->setUrl("clear.html");
    for (const auto& v : {line, plate, web}) window->add(v);
    settle();

    // Qt composes the page over the widgets beneath it: the text goes above the page.
    const auto place = [&](const fw::ViewPtr& v) {  // in the stacking, bottom first
        QWidgetList out;
        for (QObject* child : widget(window)->children())
            if (auto* w = qobject_cast<QWidget*>(child)) out << w;
        return out.indexOf(widget(v));
    };
    EXPECT_GT(place(line), place(web));
    EXPECT_LT(place(plate), place(web));

    // The page is drawn on the window's picture behind it, not on a colour of its own.
    auto* view = widget(web)->findChild<QWebEngineView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->page()->backgroundColor().alpha(), 255) << "a translucent page covers alerts";
    // Answers may come after this test is over: they write to storage they share.
    const auto backdrop = std::make_shared<QString>();
    ASSERT_TRUE(waitFor([&] {
        view->page()->runJavaScript("document.documentElement.style.backgroundImage",
                                    [backdrop](const QVariant& v) { *backdrop = v.toString(); });
        QTest::qWait(50);
        return backdrop->startsWith("url(\"data:image/png");
    })) << backdrop->toStdString();

    // The dark look makes the view opaque: the page takes its colour and the backdrop goes.
    web->setBackgroundColor("#fff");
    settle();
    EXPECT_EQ(view->page()->backgroundColor(), QColor(Qt::white));
    EXPECT_LT(place(line), place(web)) << "the order they were placed in again";
}

}  // namespace
}  // namespace quenlio::testing
