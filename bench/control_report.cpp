/*
 * Builds scan reports in memory from loop counters alone, so equal arguments give equal reports
 * and no model file is read. Each function interns its texts in one pool, fills the entries, sorts
 * them, and finally hands the pool to the report. The entries hold model paths as ids and only a
 * plain pointer to the pool, so they are usable just as long as something, normally the report,
 * keeps the pool alive.
 */
#include "control_report.h"

#include "common/text_pool.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::bench {

scan::ScanReport synthetic_control_report(std::int64_t count) {
    auto pool = std::make_shared<common::TextPool>();
    scan::ScanReport report;
    report.models_found = 5000;
    std::vector<common::TextId> paths;
    for (int m = 0; m < 5000; ++m) {
        paths.push_back(pool->intern_id("/library/models/character_" + std::to_string(m) + ".mdl"));
    }
    // Ids are compared through their text, so character_10 comes before character_2 whatever order
    // they were interned in.
    const auto by_text = [&pool](common::TextId a, common::TextId b) { return pool->view(a) < pool->view(b); };
    for (std::int64_t i = 0; i < count; ++i) {
        scan::ControlEntry entry;
        // Multiplying by 7919 scatters the numbers so that the sort below has real work: 1 gives
        // 7919 and 13 gives 2947 for a count of 100,000. As long as count is not a multiple of the
        // prime 7919, no number repeats.
        entry.literal = pool->intern((i % 7 == 0 ? "Jaw_" : "control_") + std::to_string(i * 7919 % count));
        entry.control_type = i % 2 == 0 ? scan::BONE_TYPE : scan::FLEX_TYPE;
        entry.occurrences = 1 + i % 40;
        entry.texts = pool.get();
        for (std::int64_t k = 0; k < entry.occurrences; ++k) {
            // At most 40 steps of 97 reach 3,783, less than 5,000, so a control never lists the
            // same model twice.
            entry.model_path_ids.push_back(paths[static_cast<std::size_t>((i + k * 97) % 5000)]);
        }
        std::sort(entry.model_path_ids.begin(), entry.model_path_ids.end(), by_text);
        entry.master_match = i % 3 == 0 ? scan::MASTER_MATCH_EXACT : scan::MASTER_MATCH_MISSING;
        if (i % 3 == 0) {
            entry.master_group_paths = {{"Face", "Mouth"}};
        }
        report.controls.push_back(std::move(entry));
    }
    // The type breaks ties between equal names, giving the order a second key.
    std::stable_sort(report.controls.begin(), report.controls.end(), [](const auto& a, const auto& b) {
        return std::pair(a.literal, a.control_type) < std::pair(b.literal, b.control_type);
    });
    report.master_summary = scan::MasterSummary{count, 0, 0, 0};
    report.texts = pool;
    return report;
}

scan::ScanReport synthetic_model_library(std::int64_t models) {
    auto pool = std::make_shared<common::TextPool>();
    scan::ScanReport report;
    report.target = "/library/models";
    report.models_found = models;
    report.models_complete = models;
    std::vector<common::TextId> paths;
    for (std::int64_t m = 0; m < models; ++m) {
        scan::ScannedModel model;
        model.path = "/library/models/copy_" + std::to_string(m % 60) + "/character_" + std::to_string(m) + ".mdl";
        model.status = scan::PARSE_STATUS_OK;
        model.mdl_version = 48 + static_cast<std::int32_t>(m % 2);
        // Bones run from 8 to 127 and flex controls from 0 to 69.
        model.bone_count = 8 + m % 120;
        model.flex_ui_count = m % 70;
        model.total_control_count = model.bone_count + model.flex_ui_count;
        paths.push_back(pool->intern_id(model.path.string()));
        report.models.push_back(std::move(model));
    }
    // Only the models are reordered. The paths list keeps creation order, so the loops below must
    // index it by m and not by a position in report.models.
    std::stable_sort(report.models.begin(), report.models.end(),
                     [](const auto& a, const auto& b) { return a.path.string() < b.path.string(); });
    for (int c = 0; c < 300; ++c) {
        scan::ControlEntry entry;
        entry.literal = pool->intern(c == 0 ? std::string("bip_head") : "control_" + std::to_string(c));
        entry.control_type = scan::BONE_TYPE;
        entry.texts = pool.get();
        // The step runs from 2 to 51: control 1 is in every third model, control 50 in every
        // second.
        const std::int64_t every = c == 0 ? 1 : 2 + c % 50;
        for (std::int64_t m = 0; m < models; ++m) {
            // Of 18 models, bip_head is in 10: numbers 0 to 4 and 9 to 13.
            if ((c == 0 && m % 9 < 5) || (c != 0 && m % every == 0)) {
                entry.model_path_ids.push_back(paths[static_cast<std::size_t>(m)]);
            }
        }
        std::sort(entry.model_path_ids.begin(), entry.model_path_ids.end(),
                  [&pool](common::TextId a, common::TextId b) { return pool->view(a) < pool->view(b); });
        entry.occurrences = static_cast<std::int64_t>(entry.model_path_ids.size());
        entry.master_match = scan::MASTER_MATCH_MISSING;
        report.controls.push_back(std::move(entry));
    }
    std::stable_sort(report.controls.begin(), report.controls.end(),
                     [](const auto& a, const auto& b) { return a.literal < b.literal; });
    report.master_summary = scan::MasterSummary{300, 0, 0, 300};
    report.texts = pool;
    return report;
}

}  // namespace korvel::bench
