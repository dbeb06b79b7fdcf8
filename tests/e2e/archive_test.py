#!/usr/bin/env python3
"""The Archive page in the real window against the real core.

Usage: archive_test.py PROGRAM STANDIN_SCRIPT. Outside a desktop session it runs itself inside tests/desktop-session.sh.
"""

import harness
from harness import WindowTest, wait_for


class ArchiveTest(WindowTest):
    def test_an_archive_opened_from_the_tree_shows_its_tile_and_the_tiles_inspector(self):
        self.sign_in("tree@example.com")
        try:
            sample = self.driver.run_async("""
                const done = arguments[arguments.length - 1];
                window.__bridge.invoke('list_local_archive').then(
                    c => done(c.assets.find(a => a.origin === 'welcome-sample')), e => done('failed: ' + e));""")
            shown = sample.get("title") or sample["filename"]
            self.open_page("/archive")
            click_named = """
                const row = [...document.querySelectorAll(arguments[0])]
                    .find(e => e.querySelector('.frame-tree-name')?.textContent === arguments[1]);
                if (row) row.click();
                return row !== undefined;"""
            wait_for(lambda: self.driver.run(click_named, ".frame-tree-library", "Home"))
            wait_for(lambda: self.driver.run(click_named, ".frame-tree-archive", "Welcome"))
            wait_for(lambda: "/archive?archive=" in self.url())
            wait_for(lambda: self.driver.run("""
                const tile = [...document.querySelectorAll('.archive-tile-name')].find(e => e.textContent === arguments[0]);
                tile?.closest('.archive-tile')?.querySelector('.archive-hit')?.click();
                return tile !== undefined;""", shown))
            wait_for(lambda: self.text_of(".inspector-name") == shown)
        finally:
            self.forget_session()


if __name__ == "__main__":
    harness.main(__doc__)
