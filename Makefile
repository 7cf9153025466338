# Front door: `make run` builds Varlo and starts it in run/, `make test`
# builds everything and runs every test. Both install what is missing: `make
# run` the build packages alone, `make test` the test tools besides.
BUILD ?= build
RUN_BUILD ?= build-run
INSTALL_BUILD ?= build-install
DEB_BUILD ?= build-deb
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# ON in CI: warnings fail the build there, never in a user's build.
WERROR ?= OFF

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARLO_WERROR=$(WERROR) >/dev/null
BUILD_QUIETLY = cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory
# The two programs alone, without the tests, so that the build packages are
# enough: for make run (with debug info) and make install (without).
BUILD_PROGRAMS = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=$(2) -DBUILD_TESTING=OFF \
	  -DVARLO_WERROR=$(WERROR) >/dev/null && \
	cmake --build $(1) -j $(JOBS) --target varlo varlo-convert -- --no-print-directory

.PHONY: all deps test-deps build program run test install uninstall deb bench bench-docs fuzz clean

all: build

deps:
	@sh tools/install-deps.sh build

test-deps:
	@sh tools/install-deps.sh test

# Everything: the program, its tests and test tools.
build: deps test-deps
	@$(CONFIGURE)
	@$(BUILD_QUIETLY)

program:
	@$(call BUILD_PROGRAMS,$(RUN_BUILD),RelWithDebInfo)

run: deps program
	@mkdir -p run
	@cd run && $(abspath $(RUN_BUILD))/varlo

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The benchmark suite (not part of `make test`): writes its page into the
# benchmark build folder and prints it; the work tree stays as it was.
BENCH_BUILD ?= build-bench
bench: deps test-deps
	@BENCH_BUILD=$(BENCH_BUILD) JOBS=$(JOBS) sh bench/run.sh

# Refreshes docs/PERFORMANCE.md from a new run of the suite.
bench-docs: bench
	@cp $(BENCH_BUILD)/PERFORMANCE.md docs/PERFORMANCE.md
	@echo "docs/PERFORMANCE.md refreshed"

# A Release build of the programs, installed stripped with their manual pages
# under PREFIX, below DESTDIR when it is set (a staging folder). The build
# packages are the user's to install (`make deps`): an install calls no apt.
install:
	@$(call BUILD_PROGRAMS,$(INSTALL_BUILD),Release)
	@DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD) --prefix $(PREFIX) --strip

# Removes every file the last `make install` wrote, as its manifest lists
# them, below the same DESTDIR.
uninstall:
	@DESTDIR="$(DESTDIR)" sh tools/uninstall.sh $(INSTALL_BUILD)/install_manifest.txt

# The Debian package, built from a copy of the tree in DEB_BUILD, where the
# .deb lands.
deb:
	@sh tools/install-deps.sh deb
	@sh tools/build-deb.sh $(DEB_BUILD)

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(INSTALL_BUILD) $(DEB_BUILD)
