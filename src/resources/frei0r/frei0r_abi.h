// The frei0r plugin interface as this host calls it: the entry points a
// plugin library exports and the records they fill. Written from the
// standard's published description (version 1.2) so that quild builds
// without the frei0r headers installed.
#pragma once

#include <cstdint>

namespace quild {

enum : int32_t {
    kFrei0rFilter = 0,  // one input, one output
    kFrei0rSource = 1,  // no input
    kFrei0rMixer2 = 2,  // two inputs
    kFrei0rMixer3 = 3,  // three inputs
};

enum : int32_t {
    kFrei0rBgra8888 = 0,  // bytes B, G, R, A: quild's own pixel order
    kFrei0rRgba8888 = 1,  // bytes R, G, B, A
    kFrei0rPacked32 = 2,  // any 32-bit order: the plugin does not look at channels
};

enum : int32_t {
    kFrei0rBool = 0,
    kFrei0rDouble = 1,
    kFrei0rColour = 2,
    kFrei0rPosition = 3,
    kFrei0rString = 4,
};

struct Frei0rPluginInfo {
    const char* name;
    const char* author;
    int plugin_type;
    int color_model;
    int frei0r_version;
    int major_version;
    int minor_version;
    int num_params;
    const char* explanation;
};

struct Frei0rParamInfo {
    const char* name;
    int type;
    const char* explanation;
};

struct Frei0rColour {
    float r, g, b;
};

struct Frei0rPosition {
    double x, y;
};

struct Frei0rEntryPoints {
    int (*init)();
    void (*deinit)();
    void (*get_plugin_info)(Frei0rPluginInfo* info);
    void (*get_param_info)(Frei0rParamInfo* info, int index);
    void* (*construct)(unsigned int width, unsigned int height);
    void (*destruct)(void* instance);
    void (*set_param_value)(void* instance, void* param, int index);
    void (*get_param_value)(void* instance, void* param, int index);
    void (*update)(void* instance, double time, const uint32_t* in, uint32_t* out);  // may be null
    void (*update2)(void* instance, double time, const uint32_t* in1, const uint32_t* in2,
                    const uint32_t* in3, uint32_t* out);  // may be null
};

}  // namespace quild
