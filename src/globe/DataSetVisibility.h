#pragma once

// Keeps the visible regions of the data sets that need them up to date.
class DataSetVisibility {
public:
    virtual ~DataSetVisibility() = default;
    virtual void updateAll() = 0;
};
