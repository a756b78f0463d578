/*
 * Builds a table that pairs argument lists with a fragment of the message each should produce. The
 * table is made anew on each call, so callers share no state and may change their copy. The
 * function is inline, which lets several sources include this header without a duplicate
 * definition at link time. Many rows end in a plain command such as version, so that the error has
 * to come from the words before it and not from a missing command.
 */
#pragma once
// Command lines that are usage errors, with a part of the message each must give.

#include <string>
#include <vector>

namespace tavlik::test {

// The rows fill this by position, so the order of the fields must match the table.
struct UsageCase {
    // Holds the words without a program name, so an empty list is a run with no words. An empty
    // string is a word that was given but is blank, as for hex-info.
    std::vector<std::string> Args;
    // Has to be searched for inside the message, not compared with all of it: the text for 230401
    // stops in the middle of a list.
    std::string ErrorPart;
};

// Every kind of usage error; each must end with exit 2 before the port is touched.
inline std::vector<UsageCase> UsageErrors()
{
    // Number rows sit just outside their limits: 2399 and 115201 are one step beyond 2400 to
    // 115200, and 230401 is one above a listed rate. 9600x shows that digits followed by other
    // text must not be read as 9600.
    return {
        {{}, "no command"},
        {{"-q"}, "no command"},
        {{"bogus"}, "unknown command 'bogus'"},
        {{"--part", "atmega8", "version"},
         "unknown part 'atmega8' (ATmega644, ATmega644P, ATmega328P, ATmega1284P, ATmega2560)"},
        {{"version", "bogus"}, "unknown command 'bogus'"},
        {{"--bogus", "version"}, "unknown option '--bogus'"},
        {{"-x", "version"}, "unknown option '-x'"},
        {{"--fast=1", "version"}, "--fast=1"},
        {{"version", "--fast"}, "options go before the first command: '--fast'"},
        {{"write-program"}, "write-program: FILE missing"},
        {{"version", "read-eeprom"}, "read-eeprom: FILE missing"},
        {{"hex-info", ""}, "hex-info: FILE missing"},
        {{"-b", "9600x", "version"}, "bad baud rate '9600x'"},
        {{"-b", "2399", "version"}, "bad baud rate '2399'"},
        {{"-b", "115201", "version"}, "bad baud rate '115201'"},
        {{"-b", "230401", "version"}, "bad baud rate '230401' (2400 to 115200, or 230400, 250000, 460800"},
        {{"-b", "2000000", "version"}, "bad baud rate '2000000'"},
        {{"-b", "", "version"}, "bad baud rate ''"},
        {{"--protocol", "link2", "version"}, "bad --protocol 'link2' (classic or auto)"},
        {{"--protocol", "", "version"}, "bad --protocol ''"},
        {{"--job-baud", "1152000x", "version"}, "bad --job-baud '1152000x' (2400 to 4000000)"},
        {{"--job-baud", "2399", "version"}, "bad --job-baud '2399'"},
        {{"-b", "-9600", "version"}, "bad baud rate '-9600'"},
        {{"version", "-b"}, "options go before the first command"},
        {{"-b"}, "option '-b' needs an argument"},
        {{"--port"}, "option '--port' needs an argument"},
        {{"-p", "", "version"}, "empty port name"},
        {{"write-lock", "blb03"}, "write-lock: unknown box name 'blb03'"},
        {{"write-lock", "blb01", "blb1", "version"}, "write-lock: unknown box name 'blb1'"},
        {{"start", "version"}, "start must be the last command: nothing after it reaches the loader ('version'"},
        {{"fuses", "start", "start"}, "start must be the last command"},
        {{"start", "hex-info", "a.hex"}, "start must be the last command"},
        {{"write-lock", "blb11", "start", "ports"}, "start must be the last command"},
        {{"-p", "virtual,", "version"}, "empty port name"},
        {{"-p", "a,,b", "version"}, "empty port name"},
        {{"-p", "ttyUSB7,ttyUSB7", "version"}, "port 'ttyUSB7' given twice"},
        {{"-p", "ttyUSB7", "-p", "/dev/ttyUSB7", "version"}, "ports 'ttyUSB7' and '/dev/ttyUSB7' are the same port"},
        {{"-p", "COM1", "-p", "ttyS0", "version"}, "are the same port"},
        {{"-p", "usb:0403", "version"}, "bad USB port name 'usb:0403'"},
        {{"-p", "a,b", "read-eeprom", "x.hex"}, "read-eeprom writes one FILE"},
        {{"--reset", "dsr", "version"}, "bad --reset 'dsr' (dtr, rts, both or none)"},
        {{"--loader", "avrisp", "version"}, "unknown loader 'avrisp' (classic, arduino, wiring, auto, optiboot, stk500v1 or stk500v2)"},
        {{"--reset-pulse", "10001", "version"}, "bad --reset-pulse '10001'"},
        {{"--reset-settle", "-1", "version"}, "bad --reset-settle '-1'"},
        {{"--wait", "soon", "version"}, "bad --wait 'soon'"},
        {{"--wait-port", "3601", "version"}, "bad --wait-port '3601'"},
        {{"--wait-port", "nan", "version"}, "bad --wait-port 'nan'"},
        {{"--log", "", "version"}, "empty --log file name"},
    };
}

} // namespace tavlik::test
