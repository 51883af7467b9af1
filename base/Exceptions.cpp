/*
 * Builds the messages of the two exceptions whose text depends on a value.
 */
#include "Exceptions.h"

#include "Format.h"

EListError::EListError(int64_t index)
    : Exception(Format("List index out of bounds (%lld)", static_cast<long long>(index))) {}

EFOpenError::EFOpenError(const std::string& path) : EStreamError("Cannot open file " + path) {}
