#pragma once

#include <cstdint>

namespace Vorlanex {

// The geometry of a granule's grid.
enum class DataModel : uint8_t {
    LatLon = 0,
    YX = 1,
    NjNi = 2,
    RowCell = 3,
    TimeStation = 4,
    TimeAxis = 5,
};

// The axis labels shown for a data model, or null for a value outside 0-5.
inline const char* dataModelAxisLabels(DataModel model)
{
    switch (model) {
    case DataModel::LatLon: return "Lat / Lon";
    case DataModel::YX: return "Y / X";
    case DataModel::NjNi: return "Nj / Ni";
    case DataModel::RowCell: return "Row / Cell";
    case DataModel::TimeStation: return "Time / Station";
    case DataModel::TimeAxis: return "Time";
    }
    return nullptr;
}

} // namespace Vorlanex
