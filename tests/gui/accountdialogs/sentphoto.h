#pragma once

// The uploaded photo that a dialog's sent message carries, decoded at the
// loopback server.

#include "tests/gui/accountdialogs/accountrig.h"

#include "base/model/tltext.h"
#include "tl/schema/messages/inputcontent.h"
#include "tl/schema/messages/requests.h"
#include "tl/schema/root/inputmedia.h"

#include <optional>

namespace accounttest {

// The caption of the photo that the first sent message carries when that photo
// is the uploaded file `fileId`; empty when no such message arrives.
inline std::optional<QString> sentPhotoCaption(const DialogRig& rig, quint64 fileId)
{
    const auto sent = waitDecoded<tl::messages::TLPSendMessage>(rig);
    auto* content = sent && sent->content ? sent->content->asInputMessageContentMedia() : nullptr;
    auto* media =
        content && content->media ? content->media->asInputMediaUploadedPhotoExt() : nullptr;
    auto* inputFile = media && media->file ? media->file->asInputFile() : nullptr;
    if (!inputFile || inputFile->id.value != fileId)
        return std::nullopt;
    return crv::base::fromTLstring(media->caption);
}

}  // namespace accounttest
