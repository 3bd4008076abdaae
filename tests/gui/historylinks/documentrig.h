#pragma once

// An organisation context at the loopback test server for the interface
// tests of history media: the recording interface and the application's real
// file dialogs registered, document media cached or served by the server,
// the parts the server was asked for, and a driver for the next save dialog.

#include "app/appservicesimpl.h"
#include "base/model/documentmedia.h"
#include "config/datacache.h"
#include "tests/base/context/contextimplrig.h"
#include "tests/gui/support/guitest.h"
#include "tl/schema/root/documents.h"
#include "tl/schema/root/photos.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

namespace doctest {

constexpr quint64 kAccessHash = 0x1122334455667788ull;

class DocumentRig {
public:
    // Once per test program, with the interface the tests record.
    bool start(crv::UiFacade* facade, QString* reason)
    {
        if (!context.start(reason))
            return false;
        crv::UiFacade::registerImplementation(facade);
        crv::AppServices::registerImplementation(&services);
        return true;
    }
    void finish()
    {
        crv::AppServices::registerImplementation(nullptr);
        context.finish();
        crv::UiFacade::registerImplementation(guitest::facade());
    }
    // A fresh context with its media cache.
    void begin()
    {
        context.begin();
        context.context->dataCache()->initialize();
    }
    void end() { context.end(); }

    // A document of the model; `cached` becomes its cached file, `served`
    // the server's file of its id.
    crv::base::RVDocumentMedia* document(quint64 id, const QString& mime, const QString& fileName,
                                         const QString& cached, const QByteArray& served)
    {
        using namespace tl::core;
        TLTypeBoxed<TLptrVector<tl::TLDocumentAttribute>> attributes;
        if (!fileName.isEmpty())
            attributes.append(
                QSharedPointer<tl::TL_documentAttributeFilename>::create(TLstring(fileName)));
        const qint32 size = qint32(served.isEmpty() ? 10 : served.size());
        const tl::TL_document record(
            TLlong(id), TLlong(kAccessHash), TLint(1700), TLstring(mime), TLint(size),
            QSharedPointer<tl::TL_photoSizeEmpty>::create(TLstring("s")), TLint(7), attributes,
            QSharedPointer<tl::TL_documentTypeFile>::create());
        if (!served.isEmpty())
            context.server().addFile(id, kAccessHash, served);
        if (!cached.isEmpty())
            context.context->dataCache()->setLocation(id, cached);
        return dynamic_cast<crv::base::RVDocumentMedia*>(context.model()->addDocument(record));
    }

    // The parts of a file the server was asked for.
    int partsOf(quint64 fileId)
    {
        int count = 0;
        for (const testserver::FilePartRecord& part : context.server().fileParts())
            count += part.fileId == fileId ? 1 : 0;
        return count;
    }

    ctxtest::ContextRig context;
    // The application's real file dialogs.
    crv::RVAppServices services;
};

// What the save dialog proposed.
struct SaveDialogSeen {
    QString proposed;
    QStringList filters;
    QString folder;
};

// On the next save dialog: notes what it proposes into `seen`, saves a
// screenshot under `shot` when given, then cancels for an empty name or saves
// as `name` in `folder`.
inline void onSaveDialog(QObject* owner, const QString& folder, const QString& name,
                         SaveDialogSeen* seen, const QString& shot = QString())
{
    *seen = SaveDialogSeen();
    auto* timer = new QTimer(owner);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, folder, name, seen, shot] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        seen->proposed = edit ? edit->text() : QString();
        seen->filters = dialog->nameFilters();
        seen->folder = dialog->directory().absolutePath();
        if (!shot.isEmpty())
            guitest::saveScreenshot(dialog, shot);
        if (name.isEmpty() || !edit) {
            dialog->reject();
            return;
        }
        // The user's own answer to "replace?" is not what is tested.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->setDirectory(folder);
        edit->setText(name);
        static_cast<QDialog*>(dialog)->accept();
    });
    timer->start();
}

}  // namespace doctest
