// Typing into a long draft: one character added to a 4,000-character text
// with a link, against finding the text's entities alone, in one run. The
// composer's work per change (the text read back, link and coordinate
// detection, the preview and the buttons) is timed apart from the text
// field's own editing, which is reported as a note.

#include "tests/gui/chatview/composerrig.h"

#include "gui/chatview/messageinput.h"
#include "gui/text/textentities.h"
#include "gui/widgets/textinput.h"
#include "tests/gui/chatview/benchapp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSamples = 201;

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0.0 : samples[samples.size() / 2];
}

QString longDraft()
{
    QString text = QStringLiteral("see https://example.org/plan for the plan ");
    static const QString words = QStringLiteral(
        "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor ");
    while (text.size() < 4000)
        text += words;
    text.truncate(4000);
    return text;
}

int run()
{
    chatviewtest::Rig rig;
    QString reason;
    if (!composertest::startInForeground(rig, &reason)) {
        std::fprintf(stderr, "rig: %s\n", qPrintable(reason));
        return 1;
    }
    crv::base::RVPeerData* peer = rig.friendWith(3);
    if (!rig.openAndSettle(peer)) {
        std::fprintf(stderr, "the conversation did not open\n");
        return 1;
    }
    crv::gui::MessageInput* input = rig.view()->messageInput();
    crv::gui::TextInput* field = input->textField();
    input->setText(longDraft());
    QTextCursor cursor(field->document());
    cursor.movePosition(QTextCursor::End);

    std::vector<double> handler;
    std::vector<double> keystroke;
    std::vector<double> entities;
    for (int i = 0; i < kSamples; ++i) {
        // A whole keystroke: the field's edit and everything it sets off.
        QElapsedTimer timer;
        timer.start();
        cursor.insertText(QStringLiteral("a"));
        keystroke.push_back(double(timer.nsecsElapsed()) / 1e6);
        // The composer's part of it, on the text just changed.
        timer.restart();
        input->onMessageInputTextChanged(false);
        handler.push_back(double(timer.nsecsElapsed()) / 1e6);
        QString plain = field->toPlainText();
        timer.restart();
        crv::gui::findTextEntities(
            plain, crv::gui::TextParseFlag::Multiline | crv::gui::TextParseFlag::Links, false);
        entities.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (i % 20 == 19)
            QCoreApplication::processEvents();
    }
    const double ratio = median(entities) > 0 ? median(handler) / median(entities) : 0.0;
    std::printf(
        "one character into a 4000-character draft: composer %.3f ms, entities alone %.3f ms, "
        "ratio %.3f (limit 1.5)\n",
        median(handler), median(entities), ratio);
    std::printf("note: the whole keystroke with the text field's edit %.3f ms\n",
                median(keystroke));
    composertest::stop(rig);
    return ratio <= 1.5 ? 0 : 2;
}

}  // namespace

int main(int, char** argv)
{
    return chatviewbench::runInApp(argv[0], run);
}
