#pragma once

#include "base/model/filemedia.h"

#include <QSharedPointer>
#include <QString>

namespace tl {
class TL_document;
}

namespace crv::base {

// Any file of a message other than a photo or an audio message. The kind is
// chosen from the MIME type when the document is first seen and never
// changes; later copies of the same id update it in place.
class RVDocumentMedia : public RVFileMedia {
public:
    enum Kind : int { Other = 0, Image = 1, Audio = 2, Video = 3 };

    // The kind of the MIME type, with the document applied.
    static RVDocumentMedia* create(const tl::TL_document& document, RVModel* model);
    ~RVDocumentMedia() override;

    QSharedPointer<tl::TLInputMedia> toInputMedia() const override;
    // Carries the file name as its only attribute.
    QSharedPointer<tl::TLMessageMedia> toMessageMedia() const override;
    // Without a path: a free name in the download folder.
    void download(const QString& path) override;
    bool containsPhoto(qint64 fileId) const override;
    QByteArray fileData() override;
    QSharedPointer<AbstractPhoto> thumbnail() const override;

    virtual int kind() const = 0;
    virtual void update(const tl::TL_document& document);
    // The file name without direction controls, or the kind's caption
    // without one.
    virtual QString displayName() const;

    QString fileName() const { return fileName_; }
    qint32 documentType() const { return documentType_; }
    bool isAnimated() const { return animated_; }
    QString textPreview() const { return textPreview_; }

    // The name a download without a path is saved under: the last component
    // of the file name, without separators, control characters or direction
    // controls; "document" for nothing usable.
    static QString safeFileName(const QString& name);

protected:
    explicit RVDocumentMedia(RVModel* model);

    void setThumbnail(const QSharedPointer<AbstractPhoto>& thumbnail) { thumbnail_ = thumbnail; }
    // The recorded location when a file exists there; empty otherwise.
    QString localPath() const;

private:
    qint32 documentType_ = 4;
    QString fileName_;
    QSharedPointer<AbstractPhoto> thumbnail_;
    bool animated_ = false;
    QString textPreview_;
};

class RVDocumentMediaImage : public RVDocumentMedia {
public:
    RVDocumentMediaImage(const tl::TL_document& document, RVModel* model);
    int kind() const override { return Image; }
};

class RVDocumentMediaOther : public RVDocumentMedia {
public:
    RVDocumentMediaOther(const tl::TL_document& document, RVModel* model);
    int kind() const override { return Other; }
};

// Duration, width and height: the protocol's until the file is here, then
// the file's.
class RVDocumentMediaVideo : public RVDocumentMedia {
public:
    RVDocumentMediaVideo(const tl::TL_document& document, RVModel* model);
    int kind() const override { return Video; }
    void onLoaded() override;
    void update(const tl::TL_document& document) override;

    // From the downloaded file: size, duration (rounded to the second) and a
    // thumbnail of the first frame no larger than 320 x 320.
    void readLocalAttributes();

    qint32 duration() const { return duration_; }
    qint32 width() const { return width_; }
    qint32 height() const { return height_; }

private:
    qint32 duration_ = 0;
    qint32 width_ = 0;
    qint32 height_ = 0;
};

class RVDocumentMediaAudio : public RVDocumentMedia {
public:
    RVDocumentMediaAudio(const tl::TL_document& document, RVModel* model);
    int kind() const override { return Audio; }
    // Measures a missing duration.
    void onLoaded() override;
    void update(const tl::TL_document& document) override;

    // The downloaded file's duration, truncated to the second.
    void readLocalDuration();

    qint32 duration() const { return duration_; }

private:
    qint32 duration_ = 0;
};

}  // namespace crv::base
