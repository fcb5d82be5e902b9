#include "engine/IssuedBatch.h"

#include "engine/CardRange.h"

#include <algorithm>

namespace cardgen {

IssuedBatch IssuedBatch::planned(const BatchDescription& description) {
    IssuedBatch batch;
    batch.description = description;
    batch.count = std::max<std::int64_t>(description.count, 0);
    batch.ranges = normalizeBlocks(CardRange::ofRun(description.faceValueCode.bytes(), description.batchCode.bytes(),
                                                    description.sequenceText.bytes(), description.count)
                                       .blocks());
    return batch;
}

} // namespace cardgen
