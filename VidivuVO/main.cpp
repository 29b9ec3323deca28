// The program's entry: every start-up step lives in AppStartup.
#include "VidivuVO/main/AppStartup.h"

int main(int argc, char** argv)
{
    return AppStartup::main(argc, argv);
}
