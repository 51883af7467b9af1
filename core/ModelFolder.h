// The models a user steps through with "Next model" and "Previous model": the model files
// beside the current one, in the order people expect of file names (town2 before town10).
#pragma once

#include "ModelPath.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Natural order: runs of digits compare by their value, everything else byte by byte without
// regard to ASCII letter case. Names that are still equal (town1 and town01, A and a) fall back
// on their bytes, so the order is total and the same on every run. Negative, 0 or positive.
int NaturalCompare(std::string_view a, std::string_view b);

// The name ends in ".nif", ".npk" or ".mpk", in any letter case.
bool IsModelFileName(std::string_view name);

struct TModelCollection {
    std::vector<TModelPath> Paths; // in natural order of their names
    size_t Current = 0;            // the model the list was made for
};

// The candidates for stepping from model. For an archive, or an entry of one, that holds more
// than one model (entry 0 and the entries named ".nif", as the check lists them): those models,
// in the archive's order (see ArchiveModels). Else the regular files of its folder whose names
// say they are models, each as the model's folder text followed by the name, in natural order. The
// model itself is always a member, also when its name does not say what it is (an archive known by
// its first bytes). A folder that cannot be listed gives the model alone.
TModelCollection ListModelCollection(const TModelPath& model);

// The indices to try, in order, when stepping from current by direction (+1 next, -1 previous):
// every other member once, wrapping at the ends.
std::vector<size_t> StepOrder(const TModelCollection& collection, int direction);
