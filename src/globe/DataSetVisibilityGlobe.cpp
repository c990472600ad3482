/*
 * Finds, for each data set drawn as UV streamlines, the rectangles of its GCP grid that fall
 * inside the globe's visible area. updateAll walks the scene graph's root for streamline nodes and
 * passes each granule child's data set to updateDataSet. That method scans the grid row by row,
 * asks the globe visibility whether each GCP is inside, and replaces the data set's stored regions
 * with the new ones.
 */
#include "globe/DataSetVisibilityGlobe.h"

#include "globe/DataSet.h"
#include "globe/GranuleNode.h"
#include "globe/GlobeVisibility.h"
#include "globe/Node.h"
#include "globe/SceneContext.h"
#include "globe/SceneGraph.h"
#include "runtime/Log.h"

#include <algorithm>

void DataSetVisibilityGlobe::updateAll()
{
    // With no context, graph or visibility, every data set keeps its previous regions.
    if (!sceneContext || !sceneContext->sceneGraph || !globeVisibility)
        return;
    const SceneGraph& graph = *sceneContext->sceneGraph;
    if (!graph.root->children)
        return;
    std::vector<Node*> streamlines;
    SceneGraph::collectNodesOfKind(*graph.root->children, RendererKind::UVStreamlines, streamlines);
    for (Node* group : streamlines) {
        if (!group->children)
            continue;
        for (Node* child : *group->children) {
            auto* granule = dynamic_cast<GranuleNode*>(child);
            // Children that are not granule nodes, or whose entity is not a DataSet, are skipped.
            if (auto* dataSet = granule ? dynamic_cast<DataSet*>(granule->entity) : nullptr)
                updateDataSet(dataSet);
        }
    }
}

void DataSetVisibilityGlobe::updateDataSet(DataSet* dataSet)
{
    if (!dataSet || !globeVisibility)
        return;
    std::vector<VisibleRegion> regions;
    const uint32_t rows = dataSet->gcpRows;
    const uint32_t cols = dataSet->gcpCols;
    // A vertex list shorter than the grid, as before buildMesh has run, would be read out of
    // range, so the regions are cleared instead.
    if (dataSet->vertices.size() < static_cast<size_t>(rows) * cols) {
        Vorlanex::logMessage(Vorlanex::LogLevel::error, "DataSetVisibility", "Data set has {} vertices for a grid of {} x {} GCPs",
                   dataSet->vertices.size(), rows, cols);
        dataSet->visibleRegions.clear();
        return;
    }

    VisibleRegion open;
    bool isOpen = false;
    // The box grows by one GCP, clamped at the grid's edges: columns 0–4 and rows 3–6 of a grid of
    // 10 columns and 8 rows become columns 0–5 and rows 2–7.
    auto close = [&] {
        regions.push_back({open.minCol > 0 ? open.minCol - 1 : 0, open.minRow > 0 ? open.minRow - 1 : 0,
                           std::min(open.maxCol + 1, cols - 1), std::min(open.maxRow + 1, rows - 1)});
        isOpen = false;
    };
    for (uint32_t r = 0; r < rows; ++r) {
        bool rowHasVisible = false;
        for (uint32_t c = 0; c < cols; ++c) {
            if (!globeVisibility->inside(dataSet->vertices[static_cast<size_t>(r) * cols + c]))
                continue;
            rowHasVisible = true;
            if (!isOpen) {
                open = {c, r, c, r};
                isOpen = true;
            } else {
                open.minCol = std::min(open.minCol, c);
                open.maxCol = std::max(open.maxCol, c);
                // Only maxRow grows; minRow stays at the row that opened the region.
                open.maxRow = r;
            }
        }
        // A row with no visible GCP ends the region, so separate visible bands give separate
        // rectangles, while gaps within one row never split one.
        if (!rowHasVisible && isOpen)
            close();
    }
    if (isOpen)
        close();
    // When no GCP is visible, the data set gets an empty list.
    dataSet->visibleRegions = std::move(regions);
}
