/*
 * Writes a readable report of what a VST3 host sees of the loaded module: the factory's fields and
 * every class it lists, then, from one fresh instance, its buses, latency and tail, parameters,
 * units, editor view and component state size. The helpers in the unnamed namespace each print one
 * section to the given stream, and printSummary calls them in report order. If the instance lacks
 * a component or controller, the report ends after the class list.
 */
#include "HostSummary.h"

#include "HostedPlugin.h"

#include "pluginterfaces/base/funknownimpl.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <iomanip>

namespace host
{
using namespace Steinberg;

namespace
{
std::string quoted (const std::string& text)
{
    return "\"" + text + "\"";
}

void printBus (std::ostream& out, Vst::IComponent& component, Vst::BusDirection direction)
{
    Vst::BusInfo info {};
    // Only the first audio bus in the given direction is described.
    component.getBusInfo (Vst::kAudio, direction, 0, info);

    // The trailing space in "input " lines it up with "output" in the printed columns.
    out << "  " << (direction == Vst::kInput ? "input " : "output") << " bus " << quoted (toUtf8 (info.name))
        << ", " << info.channelCount << " channels"
        << (info.busType == Vst::kMain ? ", main" : ", aux")
        << ((info.flags & Vst::BusInfo::kDefaultActive) != 0 ? ", active by default" : "") << "\n";
}

void printParameters (std::ostream& out, Vst::IEditController& controller)
{
    for (int32 index = 0; index < controller.getParameterCount(); ++index)
    {
        Vst::ParameterInfo info {};
        controller.getParameterInfo (index, info);

        // The id and title fill 10-character columns; std::right and std::dec are restored after
        // the title and the flags, so later fields are not left-aligned or printed in hex.
        out << "  parameter " << std::setw (10) << info.id << " " << std::left << std::setw (10)
            << quoted (toUtf8 (info.title)) << std::right << " steps " << info.stepCount << ", default "
            << std::setprecision (8) << info.defaultNormalizedValue << " ("
            << parameterText (controller, info.id, info.defaultNormalizedValue) << "), flags 0x" << std::hex
            << info.flags << std::dec << "\n";
    }
}

void printUnits (std::ostream& out, Vst::IEditController& controller)
{
    // Unit info is optional: when the controller does not implement IUnitInfo, the cast yields
    // null and the section is left out.
    const auto units = U::cast<Vst::IUnitInfo> (&controller);

    if (units == nullptr)
        return;

    Vst::UnitInfo unit {};
    Vst::ProgramListInfo list {};
    // Only unit 0 and program list 0 are described, alongside the total unit count.
    units->getUnitInfo (0, unit);
    units->getProgramListInfo (0, list);

    out << "  " << units->getUnitCount() << " unit " << quoted (toUtf8 (unit.name)) << ", program list "
        << quoted (toUtf8 (list.name)) << " with " << list.programCount << " program(s)\n";
}
void printEditorView (std::ostream& out, Vst::IEditController& controller)
{
    // owned takes over the reference returned by createView, so the view is released when this
    // function returns.
    const auto view = owned (controller.createView ("editor"));
    ViewRect size;

    // A missing view and a failed size query print the same line.
    if (view == nullptr || view->getSize (&size) != kResultTrue)
    {
        out << "  no editor view\n";
        return;
    }

    out << "  editor view " << size.getWidth() << " x " << size.getHeight()
        << (view->canResize() == kResultTrue ? ", resizable" : ", fixed size") << "\n";
}
} // namespace

void printSummary (std::ostream& out)
{
    out << "What a VST3 host sees of " << modulePath() << "\n";

    auto info = factory().info();
    out << "  factory: vendor " << quoted (info.vendor()) << ", URL " << quoted (info.url()) << ", e-mail "
        << quoted (info.email()) << ", flags " << info.flags() << "\n";

    for (const auto& classInfo : factory().classInfos())
        out << "  class " << classInfo.ID().toString() << " " << quoted (classInfo.category()) << " "
            << quoted (classInfo.name()) << ", subcategories " << quoted (classInfo.subCategoriesString())
            << ", version " << quoted (classInfo.version()) << ", SDK " << quoted (classInfo.sdkVersion()) << "\n";

    // The instance is made after the factory lines, so those are printed even when it turns out
    // incomplete.
    PluginInstance instance;

    if (! instance.isComplete())
    {
        out << "  (no complete instance: component or controller missing)\n";
        return;
    }

    printBus (out, instance.component(), Vst::kInput);
    printBus (out, instance.component(), Vst::kOutput);
    out << "  event buses: " << instance.component().getBusCount (Vst::kEvent, Vst::kInput) << " in, "
        << instance.component().getBusCount (Vst::kEvent, Vst::kOutput) << " out; latency "
        << instance.processor().getLatencySamples() << ", tail " << instance.processor().getTailSamples()
        << " samples before setupProcessing\n";

    printParameters (out, instance.controller());
    printUnits (out, instance.controller());
    printEditorView (out, instance.controller());

    out << "  component state: " << instance.getState().size() << " bytes\n" << std::flush;
}
} // namespace host
