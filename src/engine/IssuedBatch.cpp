/*
 * Plans a batch from its description: the description itself, the count raised to zero when
 * negative, and the card ranges that blocksOfRun gives for the codes.
 */
#include "engine/IssuedBatch.h"

#include "engine/RunBlocks.h"

#include <algorithm>

namespace cardgen {

IssuedBatch IssuedBatch::planned(const BatchDescription& description) {
    IssuedBatch batch;
    batch.description = description;
    batch.count = std::max<std::int64_t>(description.count, 0);
    batch.ranges = blocksOfRun(description.faceValueCode.bytes(), description.batchCode.bytes(),
                               description.sequenceText.bytes(), description.count);
    return batch;
}

} // namespace cardgen
