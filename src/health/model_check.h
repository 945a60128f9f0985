#pragma once
// The health check of one model: the file itself, its companions, its
// materials and their textures, and the models it includes, each judged
// against the files the game would load with it.

#include "content/library.h"
#include "health/companions.h"
#include "health/problems.h"
#include "mdl/model_file.h"

namespace korvel::health {

// Whether a model is checked at all: its header is ok and its version is
// one of 44, 46, 48, 49.
[[nodiscard]] bool is_checkable(const mdl::MdlHeaderInfo& header);

// Checks a model from the bytes already read. Without a library, only the
// file and its companions are checked. Never throws for bad file data.
[[nodiscard]] ModelCheck check_model(const mdl::ModelFile& model, const ModelFolder& folder,
                                     content::ContentLibrary* library);

}  // namespace korvel::health
