# Front door: `make run` builds Varlo and starts it in run/, `make test`
# builds everything and runs every test. Both install what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# ON in CI: warnings fail the build there, never in a user's build.
WERROR ?= OFF

CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARLO_WERROR=$(WERROR) >/dev/null
BUILD_QUIETLY = cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

.PHONY: all deps build program run test install bench bench-docs fuzz clean

all: build

deps:
	@sh tools/install-deps.sh

# Everything: the program, its tests and test tools.
build: deps
	@$(CONFIGURE)
	@$(BUILD_QUIETLY)

# The two programs alone, so that `make run` starts Varlo as soon as it is
# built and an install finds everything it installs.
program:
	@$(CONFIGURE)
	@$(BUILD_QUIETLY) varlo varlo-convert

run: deps program
	@mkdir -p run
	@cd run && $(abspath $(BUILD))/varlo

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The benchmark suite (not part of `make test`): writes its page into the
# benchmark build folder and prints it; the work tree stays as it was.
BENCH_BUILD ?= build-bench
bench: deps
	@BENCH_BUILD=$(BENCH_BUILD) JOBS=$(JOBS) sh bench/run.sh

# Refreshes docs/PERFORMANCE.md from a new run of the suite.
bench-docs: bench
	@cp $(BENCH_BUILD)/PERFORMANCE.md docs/PERFORMANCE.md
	@echo "docs/PERFORMANCE.md refreshed"

# Builds and installs the programs and their manual pages under PREFIX,
# below DESTDIR when it is set (a staging folder for a package). The build
# packages are the user's to install (`make deps`, or `make run` first);
# the test tools are not needed for this.
install: program
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
