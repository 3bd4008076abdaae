// The sign-in page base: its frame's layout, the busy state and the keys, on
// the sign-in screen of the real facade's main window.

#include "tests/gui/signin/startuprig.h"

#include "gui/theme/iconslots.h"
#include "gui/theme/scaling.h"
#include "gui/theme/style.h"
#include "gui/widgets/flatbutton.h"
#include "gui/widgets/iconbutton.h"

using crv::gui::MainWindow;
using crv::gui::StartupPage;
using crv::gui::StartupScreen;
using startuptest::PlainPage;
using startuptest::StartupRig;
using windowstest::kWait;

namespace {

constexpr int kContentHeight = 120;

int topMargin()
{
    return crv::gui::scaled(36, crv::gui::style.scale);
}

int logoHeight()
{
    const crv::gui::RVPixmap* logo = crv::gui::style.pixmap(crv::gui::icons::kLogoMain);
    return logo ? logo->height() : 0;
}

}  // namespace

class TestStartupPage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString reason;
        QVERIFY2(rig_.start(&reason), qPrintable(reason));
        QVERIFY(rig_.showWindow());
        QVERIFY(rig_.setUp());
        rig_.facade()->showScreen(MainWindow::ScreenStartup);
        QVERIFY(rig_.startupScreen());
        QVERIFY(logoHeight() > 0);
    }
    void cleanupTestCase()
    {
        rig_.window()->resetScreens();
        rig_.tearDown();
        rig_.stop();
    }
    void cleanup()
    {
        delete page_;
        page_ = nullptr;
    }

    // The block's top and the content rectangle for each header.
    void layout_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("no logo, empty texts") << int(StartupPage::NoLogo) << QString() << QString();
        QTest::newRow("no logo, no done, no margin")
            << int(StartupPage::NoLogo | StartupPage::NoDoneButton | StartupPage::NoTopMargin)
            << QString() << QString();
        QTest::newRow("logo only") << 0 << QString() << QString();
        QTest::newRow("logo and title") << 0 << QStringLiteral("Registration") << QString();
        QTest::newRow("everything")
            << 0 << QStringLiteral("Registration") << QStringLiteral("Enter your name");
        QTest::newRow("no logo, subtitle")
            << int(StartupPage::NoLogo) << QString() << QStringLiteral("Enter your name");
    }
    void layout()
    {
        QFETCH(int, flags);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        const StartupPage::StyleFlags style(flags);
        makePage(style, 300);
        page_->setTitle(title, crv::gui::style.fontSemibold24);
        page_->setSubtitle(subtitle);
        page_->resize(800, 600);
        page_->updateLayout();

        const int m = (style & StartupPage::NoTopMargin) ? 0 : topMargin();
        const bool logo = !(style & StartupPage::NoLogo);
        const int titleHeight = title.isEmpty() ? 0 : page_->titleLabel()->height();
        const int subtitleHeight = subtitle.isEmpty() ? 0 : page_->subtitleLabel()->height();
        const int done = (style & StartupPage::NoDoneButton) ? 0 : page_->doneButton()->height();
        int header = m;
        if (logo)
            header += logoHeight() + crv::gui::style.px16;
        if (!title.isEmpty())
            header += crv::gui::style.px24 + titleHeight;
        if (!subtitle.isEmpty())
            header += crv::gui::style.px16 + subtitleHeight;
        QCOMPARE(page_->headerHeight(), header);
        QCOMPARE(page_->availableContentHeight(), 600 - header - m - done);

        const int blockTop = (600 - done - m - kContentHeight - header) / 2;
        QCOMPARE(page_->logoRect().top(), blockTop);
        int top = blockTop + (logo ? logoHeight() : 0);
        if (!title.isEmpty()) {
            QCOMPARE(page_->titleLabel()->y(), top + crv::gui::style.px24);
            QCOMPARE(page_->titleLabel()->x(), (800 - page_->titleLabel()->width()) / 2);
            top += crv::gui::style.px24 + titleHeight;
        }
        if (!subtitle.isEmpty()) {
            top += crv::gui::style.px16;
            QCOMPARE(page_->subtitleLabel()->y(), top);
            top += subtitleHeight;
        }
        // Only a shown header adds the margin under it.
        if (logo || !title.isEmpty() || !subtitle.isEmpty())
            top += m;
        QCOMPARE(page_->contentRect(), QRect(250, top, 300, kContentHeight));
        QCOMPARE(page_->content()->geometry(), page_->contentRect());
        if (!(style & StartupPage::NoDoneButton))
            QCOMPARE(page_->doneButton()->y(), top + kContentHeight + m - 1);
        QString name = QString::fromLatin1(QTest::currentDataTag());
        name.remove(QLatin1Char(',')).replace(QLatin1Char(' '), QLatin1Char('_'));
        guitest::saveScreenshot(page_, QStringLiteral("startuppage_") + name);
    }

    // A window narrower than the content and both margins narrows the block
    // and the labels.
    void narrowWindow()
    {
        makePage({}, 300);
        page_->setTitle(QStringLiteral("Scan the code from your phone to sign in right away"),
                        crv::gui::style.fontSemibold24);
        page_->resize(200, 600);
        page_->updateLayout();
        const int width = 200 - 2 * topMargin();
        QCOMPARE(page_->contentRect().width(), width);
        QCOMPARE(page_->contentRect().x(), topMargin());
        QCOMPARE(page_->titleLabel()->maximumWidth(), width);
        QVERIFY(page_->titleLabel()->width() <= width);

        page_->resize(800, 600);
        page_->updateLayout();
        QCOMPARE(page_->contentRect().width(), 300);
        QCOMPARE(page_->titleLabel()->maximumWidth(), 300);
    }

    // The back button sits in the top-left corner; the flags and setters
    // hide and show the buttons and the logo.
    void buttons()
    {
        makePage({}, 300);
        page_->resize(800, 600);
        page_->updateLayout();
        crv::gui::IconButton* back = page_->backButton();
        QCOMPARE(back->pos(), QPoint(crv::gui::style.px5, crv::gui::style.px5));
        QCOMPARE(back->height(), crv::gui::scaled(180, crv::gui::style.scale));
        QCOMPARE(page_->doneButton()->text(), QStringLiteral("DONE"));
        QVERIFY(!page_->doneButton()->isHidden());
        QVERIFY(!back->isHidden());
        QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
        QCOMPARE(page_->backs, 1);

        page_->setBackVisible(false);
        QVERIFY(back->isHidden());
        QVERIFY(page_->styleFlags() & StartupPage::NoBackButton);
        page_->setBackVisible(true);
        QVERIFY(!back->isHidden());

        const int withLogo = page_->headerHeight();
        page_->setLogoVisible(false);
        QCOMPARE(page_->headerHeight(), withLogo - logoHeight() - crv::gui::style.px16);
        page_->setLogoVisible(true);
        QCOMPARE(page_->headerHeight(), withLogo);

        // After an animation the flagged and empty children stay hidden.
        delete page_;
        makePage(StartupPage::NoDoneButton | StartupPage::NoBackButton, 300);
        page_->show();
        page_->slideAnimated(page_->grab(), crv::gui::RVAnimatedWidget::FromRight, 50);
        QTRY_VERIFY_WITH_TIMEOUT(page_->isAnimationStopped(), kWait);
        QVERIFY(page_->content()->isVisible());
        QVERIFY(page_->doneButton()->isHidden());
        QVERIFY(page_->backButton()->isHidden());
        QVERIFY(page_->titleLabel()->isHidden());
        QVERIFY(page_->subtitleLabel()->isHidden());
        QCOMPARE(page_->window()->focusWidget(), page_);
    }

    // Busy: the wait cursor, every child disabled and the keys ignored;
    // afterwards every child enabled again, also one the page had disabled
    // itself.
    void busy()
    {
        makePage({}, 300);
        page_->show();
        page_->setTitle(QStringLiteral("Title"), crv::gui::style.fontSemibold24);
        page_->content()->setEnabled(false);
        page_->subtitleLabel()->hide();
        page_->setBusy(true);
        QCOMPARE(page_->cursor().shape(), Qt::WaitCursor);
        const QList<QWidget*> children =
            page_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(children.contains(page_->doneButton()));
        for (QWidget* child : children)
            QVERIFY(!child->isEnabled());
        QVERIFY(page_->subtitleLabel()->isHidden());
        // The page itself keeps the keys; Return and Enter send nothing again.
        QTest::keyClick(page_, Qt::Key_Return);
        QTest::keyClick(page_, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(page_->dones, 0);

        page_->setBusy(false);
        QCOMPARE(page_->cursor().shape(), Qt::ArrowCursor);
        for (QWidget* child : children)
            QVERIFY(child->isEnabled());
        QVERIFY(page_->subtitleLabel()->isHidden());
        QTest::keyClick(page_, Qt::Key_Return);
        QCOMPARE(page_->dones, 1);
    }

    // Return, Enter and Done go through done(); finish() only when it agrees.
    void keysAndDone_data()
    {
        QTest::addColumn<bool>("agrees");
        QTest::newRow("done true") << true;
        QTest::newRow("done false") << false;
    }
    void keysAndDone()
    {
        QFETCH(bool, agrees);
        makePage({}, 300);
        page_->doneResult = agrees;
        page_->show();
        QTest::keyClick(page_, Qt::Key_Return);
        QTest::keyClick(page_, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(page_->dones, 2);
        QCOMPARE(page_->finishes, agrees ? 2 : 0);
        QTest::keyClick(page_, Qt::Key_A);
        QTest::keyClick(page_, Qt::Key_Escape);
        QCOMPARE(page_->dones, 2);
        QCOMPARE(page_->backs, 0);

        page_->resize(800, 600);
        page_->updateLayout();
        crv::gui::FlatButton* done = page_->doneButton();
        QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
        QCOMPARE(page_->dones, 3);
        QCOMPARE(page_->finishes, agrees ? 3 : 0);
        // An inactive Done button does nothing.
        page_->setDoneActive(false);
        QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
        QCOMPARE(page_->dones, 3);
    }

private:
    void makePage(StartupPage::StyleFlags flags, int contentWidth)
    {
        page_ = new PlainPage(rig_.startupScreen(), StartupScreen::Phone, flags, contentWidth,
                              kContentHeight);
    }

    StartupRig rig_;
    PlainPage* page_ = nullptr;
};

int main(int argc, char** argv)
{
    return windowstest::runTests<TestStartupPage>(argc, argv);
}

#include "tst_startuppage.moc"
