// The conversation view's emoji picker in a main window lower than the
// picker, on the real main screen signed in at the loopback test server: it
// stays inside the screen with its tabs, showing fewer rows.

#include "tests/gui/chatview/composerrig.h"

#include "gui/chatview/emojiselector.h"
#include "gui/text/emoji/sprites.h"
#include "gui/theme/style.h"
#include "gui/widgets/scrollarea.h"
#include "gui/widgets/tabbar.h"

using chatviewtest::kWait;
using chatviewtest::Rig;
using crv::gui::EmojiCollectionWidget;
using crv::gui::EmojiSelector;
namespace em = crv::emoji;

class TestEmojiPickerLow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        crv::gui::Style::setEmojiLoader(&em::loadSprites);
        crv::gui::style.loadEmoji();
        QString reason;
        QVERIFY2(composertest::startInForeground(rig_, &reason), qPrintable(reason));
        QVERIFY(rig_.openAndSettle(rig_.friendWith(3)));
        picker_ = rig_.view()->emojiSelector();
        QVERIFY(picker_);
        // As on a screen lower than the theme's minimum, which the restored
        // placement then lowers to the screen's room.
        rig_.window()->setMinimumSize(450, 300);
    }
    void cleanupTestCase() { composertest::stop(rig_); }

    // The grid rows the picker shows for the main window's height: seven over
    // the category strip when the room allows.
    void fitsTheScreen_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("full");
        QTest::newRow("700 px high: the full picker") << 700 << true;
        QTest::newRow("380 px high: fewer rows") << 380 << false;
        QTest::newRow("700 px again: the full picker") << 700 << true;
    }
    void fitsTheScreen()
    {
        QFETCH(int, height);
        QFETCH(bool, full);
        rig_.window()->resize(1000, height);
        QTRY_COMPARE_WITH_TIMEOUT(rig_.window()->height(), height, kWait);
        rig_.view()->showEmojis();
        QTRY_VERIFY_WITH_TIMEOUT(picker_->isVisible() && picker_->isAnimationStopped(), kWait);
        QWidget* screen = picker_->parentWidget();
        QVERIFY(picker_->geometry().top() >= 0);
        const QRect tabs(picker_->tabBar()->mapTo(screen, QPoint(0, 0)), picker_->tabBar()->size());
        QVERIFY(screen->rect().contains(tabs));
        // The strip stays under the grid, inside the picker.
        QVERIFY(picker_->contentRect().contains(picker_->stripRect()));
        const int cell = EmojiCollectionWidget::cellSize();
        const int rows = picker_->scrollArea()->height() / cell;
        if (full)
            QCOMPARE(rows, 7);
        else
            QVERIFY2(rows >= 1 && rows < 7, qPrintable(QString::number(rows)));
        // The GIF tab can be reached.
        QTest::mouseClick(picker_->tabBar()->items().at(1), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(picker_->currentTab(), int(EmojiSelector::GifsTab), kWait);
        picker_->hideDelayed(0);
        QTRY_VERIFY_WITH_TIMEOUT(picker_->isHidden(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(picker_->currentTab(), int(EmojiSelector::EmojiTab), kWait);
    }

private:
    Rig rig_;
    EmojiSelector* picker_ = nullptr;
};

int main(int argc, char** argv)
{
    return chatviewtest::runWithWindowManager<TestEmojiPickerLow>(argc, argv);
}
#include "tst_emojipickerlow.moc"
