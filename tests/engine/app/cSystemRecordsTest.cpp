// Which classes a loader may create from what a file names: no system and no area,
// through the marks on their bases, however many classes derive from them.
#include "engine/app/cSystem.h"
#include "engine/app/sApp.h"
#include "engine/app/sMain.h"
#include "engine/app/uScheduler.h"
#include "engine/render/cArea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// `base` and every record below it.
std::vector<const ZrDTI*> systemRecordsBelow(const ZrDTI* base) {
    std::vector<const ZrDTI*> out{base};
    for (size_t i = 0; i < out.size(); ++i)
        for (const ZrDTI* c = out[i]->getChild(); c; c = c->getNext()) out.push_back(c);
    return out;
}

} // namespace

TEST(cSystemRecords, NoSystemOrAreaIsCreatableFromFiles) {
    for (const ZrDTI* base : {&cSystem::DTI, &cArea::DTI}) {
        const std::vector<const ZrDTI*> records = systemRecordsBelow(base);
        EXPECT_GT(records.size(), 1u) << base->getName();
        for (const ZrDTI* r : records) EXPECT_FALSE(r->isCreatableFromFiles()) << r->getName();
    }
    // Systems are concrete all the same: the program's own set-up still makes them.
    EXPECT_FALSE(sMain::DTI.isAbstract());
    EXPECT_FALSE(sApp::DTI.isAbstract());
    // Units, which schedules and scenes name, stay creatable.
    EXPECT_TRUE(uScheduler::DTI.isCreatableFromFiles());
    EXPECT_TRUE(sApp::Item::DTI.isCreatableFromFiles());
}
