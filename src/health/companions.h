#pragma once
// The files a model needs beside it: its vertex data (.vvd) and mesh strips
// (.vtx), and its collision model (.phy), each built by the same compile,
// which stamps the model's checksum into all of them.

#include "common/platform.h"
#include "health/problems.h"
#include "mdl/discovery.h"
#include "mdl/model_file.h"

#include <vector>

namespace korvel::health {

// The folder around a model: its companions as listed, and the folder held
// open by the walk (or null, when each companion is opened by its path).
struct ModelFolder {
    const mdl::FolderFiles* companions = nullptr;
    const common::FileHandle* handle = nullptr;
};

// Adds the companion problems of a checked model: a missing .vvd or
// .dx90.vtx of a model with bodyparts, and any present companion whose
// checksum differs from the header's or that cannot be read as one.
void check_companions(const mdl::ModelFile& model, const ModelFolder& folder, std::vector<Problem>& problems);

}  // namespace korvel::health
