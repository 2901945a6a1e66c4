# Larkspur Automation: `make run` builds and starts the app, `make test` builds everything and runs every
# test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: all install ui native app build run test test-native test-ui bench clean

all: build

install:
	@bash scripts/install.sh

# The UI is built again only when one of its inputs changed, so that an unchanged tree neither rebuilds
# the page nor relinks the binary.
UI_INPUTS := $(shell find src docs 2>/dev/null) index.html package.json package-lock.json \
	tsconfig.json vite.config.ts

ui: install dist/index.html

dist/index.html: $(UI_INPUTS)
	npm run build
	@touch $@

CONFIGURE = cmake -S native -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# Everything: the app, its stand-ins, the test programs and the benchmarks.
native: ui
	$(CONFIGURE)
	ninja -C $(BUILD_DIR) -j $(JOBS)

# Only what `make run` starts: the app and the stand-ins it puts on PATH.
app: ui
	$(CONFIGURE)
	ninja -C $(BUILD_DIR) -j $(JOBS) larkspur-automation

build: native

run: app
	@bash scripts/run.sh

test: build
	@bash scripts/test.sh

test-native: build
	@bash scripts/test.sh native

test-ui: build
	@bash scripts/test.sh ui

bench: build
	@bash scripts/bench.sh

clean:
	rm -rf $(BUILD_DIR) dist
