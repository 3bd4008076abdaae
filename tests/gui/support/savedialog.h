#pragma once

// Answering the program's (non-native) save dialogs in tests.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QTimer>

namespace guitest {

// Answers the next save dialog: what it proposed goes into `proposed`, then
// the file is saved as `name` in `folder`. Until then the returned timer,
// owned by `owner`, looks for the dialog; deleting it stops the answer.
inline QTimer* answerSaveDialog(QObject* owner, const QString& folder, const QString& name,
                                QString* proposed)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, folder, name, proposed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        *proposed = edit ? edit->text() : QString();
        if (!edit) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        edit->setText(name);
        static_cast<QDialog*>(dialog)->accept();
    });
    timer->start();
    return timer;
}

}  // namespace guitest
