#pragma once

#include "globe/DataSetVisibility.h"

class DataSet;
class GlobeVisibility;
struct SceneContext;

// The rectangles of each UV-streamline data set's GCP grid that are in view,
// from the globe's visible quadrilateral.
class DataSetVisibilityGlobe : public DataSetVisibility {
public:
    // Every data set under a UV-streamline node of the scene graph's root.
    void updateAll() override;
    // Rows without any visible GCP separate regions; each region is the box of
    // its visible GCPs grown by one GCP within the grid.
    void updateDataSet(DataSet* dataSet);

    SceneContext* sceneContext = nullptr;       // not owned
    GlobeVisibility* globeVisibility = nullptr; // not owned
};
