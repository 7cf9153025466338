# The fuzz targets, one source file each: built with libFuzzer by the fuzz
# preset (fuzz/CMakeLists.txt) and replayed on their seeds by the tests.
set(VARLO_FUZZ_TARGETS song_loader settings line_input command_stream key_decoder terminal_answers midi_reader rtttl_reader)
