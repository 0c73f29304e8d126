// A loadable module that is not the feed module: it lacks the entry.
extern "C" int pellory_test_not_the_feed_module() {
    return 0;
}
