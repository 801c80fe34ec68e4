#pragma once
// What Windows says of an error number, as one line: "Access is denied (error 5)".

#include <string>

std::string systemMessage(unsigned long error);
