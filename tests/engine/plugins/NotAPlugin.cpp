// A shared library that is no plug-in: it exports none of the entry points.
extern "C" int notAPlugin()
{
    return 42;
}
