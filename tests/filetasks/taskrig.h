/*
 * Stands in for the program's interface by storing each call in public counters and lists, which a
 * test reads after running the code that made the calls. Entries stay in call order and pile up
 * until clear() empties everything, so a test that reuses one facade clears it between steps.
 */
#pragma once

// What the file tasks, commands and screenshot helper show, recorded in
// place of the interface: error boxes, questions, photo dialogs and
// main-window activations.

#include "app/core/uifacade.h"
#include "filetasks/filereader.h"

#include <QList>
#include <QSharedPointer>
#include <QStringList>

namespace taskrig {

struct PhotoDialog {
    int purpose = -1;
    // Shares ownership, so the reader stays alive for checks as long as its entry is in the list.
    QSharedPointer<crv::FileReader> reader;
    qint8 peerType = 0;
    qint64 peerId = 0;
};

class RecordingFacade : public crv::UiFacade {
public:
    void activateMainWindow() override { ++activations; }
    void showError(const QString& text, const QString& dialogName) override
    {
        errors.append(text);
        errorNames.append(dialogName);
    }
    void showInfo(const QString& text, const QString&) override { infos.append(text); }
    void requestConfirmation(const crv::ConfirmationRequest& request) override
    {
        questions.append(request);
    }
    void showPhotoUploadDialog(int purpose, const QSharedPointer<crv::FileReader>& reader,
                               qint8 peerType, qint64 peerId) override
    {
        photoDialogs.append({purpose, reader, peerType, peerId});
    }

    void clear()
    {
        activations = 0;
        errors.clear();
        errorNames.clear();
        infos.clear();
        questions.clear();
        photoDialogs.clear();
    }

    int activations = 0;
    QStringList errors;
    // Grows together with errors, so the same index belongs to the same box.
    QStringList errorNames;
    QStringList infos;
    QList<crv::ConfirmationRequest> questions;
    QList<PhotoDialog> photoDialogs;
};

}  // namespace taskrig
