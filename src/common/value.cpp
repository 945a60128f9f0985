/*
 * Compares values part by part, recursing through sequences and records, and builds sequences of
 * either bracket.
 */
#include "common/value.h"

namespace korvel::common {

bool operator==(const Value& a, const Value& b) {
    // The variant compares the kind first: integer 1 differs from real 1.0 and from true.
    return a.data == b.data;
}

bool operator==(const Sequence& a, const Sequence& b) {
    return a.bracket == b.bracket && a.items == b.items;
}

bool operator==(const Bytes& a, const Bytes& b) {
    return a.bytes == b.bytes;
}

bool operator==(const Record& a, const Record& b) {
    // Field order counts.
    return a.type_name == b.type_name && a.fields == b.fields;
}

Value square_sequence(std::vector<Value> items) {
    return Value(Sequence{Bracket::square, std::move(items)});
}

Value round_sequence(std::vector<Value> items) {
    return Value(Sequence{Bracket::round, std::move(items)});
}

}  // namespace korvel::common
