// The port map: which device each serial port number is, from "\Porte.stp" lines "COMn=<device>".

#include <gtest/gtest.h>

#include "link/portmap.h"

using namespace kvr;

namespace {

struct PortMapCase {
    const char* name;
    QByteArray file;
    int port;
    QString device;
};

class PortMapLines : public testing::TestWithParam<PortMapCase> {};

TEST_P(PortMapLines, NameTheDeviceOfTheirPort) {
    PortMap map;
    map.applyOverrides(GetParam().file);
    EXPECT_EQ(map.device(GetParam().port), GetParam().device);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortMapLines,
    testing::Values(
        PortMapCase{"plain", "COM1=/dev/ttyUSB0\r\n", 1, "/dev/ttyUSB0"},
        PortMapCase{"any_case_and_blanks", " \tcom3 =  /dev/ttyACM0 \n", 3, "/dev/ttyACM0"},
        PortMapCase{"last_line_wins", "COM2=/dev/a\rCOM2=/dev/b\r", 2, "/dev/b"},
        PortMapCase{"empty_device_keeps_default", "COM2=\r\n", 2, "/dev/ttyS1"},
        PortMapCase{"port_out_of_range_ignored", "COM9=/dev/x\r\nCOM0=/dev/y\r\n", 1,
                    "/dev/ttyS0"},
        PortMapCase{"other_lines_ignored", "# COM1=/dev/x\r\nCOMX=/dev/y\r\n", 1, "/dev/ttyS0"},
        // A no-break space (0xA0, as some editors type it) is a blank like any other.
        PortMapCase{"no_break_space_is_a_blank", "  com2\xa0= /dev/ttyUSB1\xa0\r\n", 2,
                    "/dev/ttyUSB1"}),
    [](const testing::TestParamInfo<PortMapCase>& info) { return info.param.name; });

}  // namespace
